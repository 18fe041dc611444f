// The beam checkout's histogram file against the job's input counts (beam_checkout_counts.json,
// written by CheckoutCounts): deposit and digit histograms, tree entries, the flight direction.
//   node beam_checkout_checks.mjs beam_checkout_hist.root beam_checkout_counts.json
import { readFileSync } from 'node:fs';

const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);

const [fileName, countsName] = process.argv.slice(2);
const counts = JSON.parse(readFileSync(countsName, 'utf8'));
const file = await openFile(fileName);
let failures = 0;
const expectEqual = (what, got, want) => {
   if (Number(got) !== Number(want)) { console.error(`MISMATCH: ${what}: ${got}, expected ${want}`); failures++; }
};

const entries = async path => (await file.readObject(path)).fEntries;
expectEqual('fFLS_EDep entries (one per deposit list)', await entries('detsimana/fFLS_EDep'), counts.depositLists);
expectEqual('fFLS_EDep_perhit entries (one per deposit)', await entries('detsimana/fFLS_EDep_perhit'), counts.deposits);
expectEqual('fNevents entries', await entries('detsimana/fNevents'), counts.events);
expectEqual('fNumDigits entries (one per event)', await entries('detana/fNumDigits'), counts.events);
expectEqual('Rock_MC entries (one per interaction)', await entries('rockana/Rock_MC'), counts.interactions);
expectEqual('ClusterTruth entries (one per slice)', await entries('clustereva/ClusterTruth'), counts.slices);
expectEqual('HitTruth entries (one per hit)', await entries('hiteva/HitTruth'), counts.hits);
expectEqual('example producer events checked', counts.demoEvents, counts.events);
expectEqual('fHisto entries (one per digit)', await entries('demo/fHisto'), counts.digits);

// The flight direction from the parent's decay point is the true direction: all in bin 1.
const flight = await file.readObject('neutrinoana/fNeutrinoDirectionDiffHPndGenie');
if (!(flight.fEntries > 0)) { console.error('MISMATCH: no two-body interaction in the sample'); failures++; }
expectEqual('flight-angle entries in the first bin (below 0.1 degree)', flight.fArray[1], flight.fEntries);
// The starting-position lists hold every interaction that had a flux record.
const sx = await file.readObject('neutrinoana/neutrino_starting_position_x');
expectEqual('starting positions (one per interaction)', sx.fEntries, counts.interactions);

if (failures) { console.error(`${failures} mismatch(es) in ${fileName}`); process.exit(1); }
console.log(`beam checkout file ${fileName} agrees with its input counts`);
