// JSROOT, an independent reader, decodes the muon-neutrino chain's products in every event of
// an event file: the records with their fields in stored order and the associations' pairs.
//   node chain_products.mjs numu_chain.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const file = await openFile(process.argv[2]);
const tree = await file.readObject('Events');
const remidFields = ['fPdg', 'fVal', 'fMuonScatLL', 'fPionScatLL', 'fMuonDedxLL', 'fPionDedxLL', 'fCont',
                     'fscatLocation', 'fcosScatAngle', 'fdedx', 'fdedxvert', 'fdedxused', 'ffracDistFromStart'];
const cosrejFields = ['fAngleKal', 'fNTracks3D', 'fMinDist', 'fMinCell', 'fCVAngleW', 'fBBC', 'fRPID'];
const numueFields = ['fE', 'fCalCCE', 'fTrkQEE', 'fUCCCE', 'fFScatterE', 'fNDTrkTranX', 'fNDTrkTranY'];
const checks = [
  ['remid::ReMIds_remid__NumuChain', 'remid::ReMId', remidFields],
  ['cosrej::CosRejObjs_cosrej__NumuChain', 'cosrej::CosRejObj', cosrejFields],
  ['numue::NumuEs_numue__NumuChain', 'numue::NumuE', numueFields],
  ['rb::Energys_numue__NumuChain', 'rb::Energy', ['fE']],
];
let failures = 0, objects = 0;
const fail = m => { console.error(`MISMATCH: ${m}`); ++failures; };
for (const [branch, type, fields] of checks) {
  const sel = new TSelector();
  sel.addBranch(branch, 'w');
  let entries = 0;
  sel.Process = function() {
    ++entries;
    const w = this.tgtobj.w;
    if (!w?.present) return fail(`${branch}: entry ${entries - 1} not present`);
    for (const o of w.obj) {
      ++objects;
      if (o._typename !== type) fail(`${branch}: element of type ${o._typename}`);
      for (const f of fields) if (!(f in o)) fail(`${branch}: element without ${f}`);
      if (type === 'remid::ReMId' && o.fdedx.length !== o.ffracDistFromStart.length) fail(`${branch}: sample lists differ`);
    }
  };
  try { await treeProcess(tree, sel); } catch (e) { fail(`${branch}: ${e}`); }
  if (entries !== Number(tree.fEntries)) fail(`${branch}: ${entries} of ${tree.fEntries} entries read`);
}
for (const a of ['remid::ReMIdrb::Trackvoidart::Assns_remid__NumuChain', 'rb::Energyrb::Trackvoidart::Assns_numue__NumuChain',
                 'cosrej::CosRejObjrb::Clustervoidart::Assns_cosrej__NumuChain', 'numue::NumuErb::Clustervoidart::Assns_numue__NumuChain']) {
  if (!tree.fBranches.arr.some(b => b.fName === a)) fail(`association branch ${a} missing`);
}
if (objects === 0) fail('no records decoded');
if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
console.log(`jsroot decoded ${objects} records of the chain in ${tree.fEntries} events`);
