// The muon-removed job's summary file as JSROOT reads it: every record names its parent, the full
// event's slice it came from (rec.parent.mrccpar: index, efficiency and purity of the match), and
// the chain's records are filled. Usage: node mrcc_summary.mjs mrcc_summary.root
import { openFile, TSelector, treeProcess, check, finish } from '../../standin/root/io/test/jsroot/common.mjs';

const [fileName] = process.argv.slice(2);
const f = await openFile(fileName);
const tree = await f.readObject('recTree');
const branches = ['rec.parent.mrccpar.slcidx', 'rec.parent.mrccpar.eff', 'rec.parent.mrccpar.pur',
                  'rec.hdr.evt', 'rec.sel.remid.pid', 'rec.energy.numusimp.E'];
const sel = new TSelector();
branches.forEach((b, i) => sel.addBranch(b, `b${i}`));
const rows = [];
sel.Process = function () { rows.push(branches.map((b, i) => this.tgtobj[`b${i}`])); };
await treeProcess(tree, sel);

check(rows.length > 0, 'recTree holds no records');
let matched = 0, remid = 0, energy = 0;
for (const [slcidx, eff, pur, evt, pid, numuE] of rows) {
  // A missing parent association leaves -5; a slice whose hits match no full-event slice gets -1.
  check(slcidx !== -5, `record of event ${evt}: parent.mrccpar not filled`);
  if (slcidx >= 0) {
    matched++;
    check(eff > 0 && eff <= 1 && pur > 0 && pur <= 1, `record of event ${evt}: parent ${slcidx}, eff ${eff}, pur ${pur}`);
  }
  if (pid !== -5) remid++;
  if (numuE !== -5) energy++;
}
check(matched > 0, 'no muon-removed slice has a parent');
check(remid > 0 && energy > 0, `the reconstruction on the muon-removed hits: ${remid} muon ids, ${energy} energies`);
finish(`${rows.length} records, ${matched} with a parent, ${remid} with a muon id, ${energy} with an energy`);
