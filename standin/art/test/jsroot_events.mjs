// Independent check of an event file with JSROOT: `node jsroot_events.mjs chain_a.root`
// (JSROOT_DIR names the jsroot package). The file is job A's output of the two-process chain.
import { openFile, TSelector, treeProcess, check, finish } from '../../root/io/test/jsroot/common.mjs';
const num = v => Number(v);

const f = await openFile(process.argv[2]);
check((await f.readObject('ProcessHistory')).fString === 'A\n', 'process history');
const table = (await f.readObject('BranchTable')).fString.trim().split('\n').map(l => l.split('\t'));
const idOf = name => table.find(r => `${r[1]}_${r[3]}_${r[4]}_${r[5]}` === name)?.[6];

async function entries(treeName) {
  const t = await f.readObject(treeName);
  const sel = new TSelector();
  for (const b of t.fBranches.arr) sel.addBranch(b.fName);
  const rows = [];
  sel.Process = function () { rows.push(structuredClone(this.tgtobj)); };
  await treeProcess(t, sel);
  return rows;
}

const events = await entries('Events');
check(events.length === 3, `3 events, got ${events.length}`);
const ids = events.map(e => `${e.run}:${e.subRun}:${e.event}`).join(' ');
check(ids === '1:1:1 1:1:2 2:1:1', `event ids ${ids}`);
for (const e of events) {
  const ints = e['ints_prod__A'];
  check(ints.present && Array.from(Object.values(ints.obj)).join(',') === '1,2,3', 'prod ints');
  const ptrs = e['intart::Ptrs_linker__A'].obj;
  check(ptrs.length === 3 && ptrs.every((p, i) => num(p.fKey) === i && String(p.fID) === idOf('ints_prod__A')),
        'stored Ptrs name the prod ints by ProductID and key');
  const assns = e['floatintvoidart::Assns_linker__A'].obj;
  check(assns.left.length === 3 && assns.right.every((p, i) => num(p.fKey) === i), 'association pairs');
  check(String(assns.left[0].fID) === idOf('floats_linker__A'), 'association left side is the linker floats');
}
const runs = await entries('Runs');
check(runs.map(r => `${r.run}=${r['int_prod__A'].obj}`).join(' ') === '1=10 2=20', 'int run products');
const subruns = await entries('SubRuns');
check(subruns.length === 2, 'two subruns');
finish('event file checked by JSROOT');
