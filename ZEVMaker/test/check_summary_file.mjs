// Independent check of a summary producer's file with JSROOT:
// `node check_summary_file.mjs file.root expect.json` (JSROOT_DIR names the jsroot package).
// expect.json gives "events" (spill entries and TotalEvents), "ismc" (one value for every record,
// or a table by event number) and the whole "metadata" directory; optionally "totals" (histogram
// name -> value), "spills" (event number -> spillTree branch -> value) and "records" (event
// number -> the records' rec.hdr.subevt in file order; an event absent from it has no record).
// It also checks the titles, the two cycles of each total, the join of every record to a spill
// entry and the record class's StreamerInfo. The record leaves are compared by
// check_record_file.mjs against the C++ reader.
import { readFileSync } from 'node:fs';
import { openFile, TSelector, treeProcess, check, finish } from '../../standin/root/io/test/jsroot/common.mjs';

const [fileName, expectName] = process.argv.slice(2);
const expect = JSON.parse(readFileSync(expectName, 'utf8'));
const f = await openFile(fileName);
// Values written through single precision compare to a few parts in 10^7.
const close = (a, b) => Number(a) === Number(b) || Math.abs(a - b) <= 1e-6 * Math.max(Math.abs(a), Math.abs(b));

// Top keys: the totals written twice (cycles 1 and 2), the two trees and the two directories.
const topKeys = f.fKeys.filter(k => k.fName !== 'StreamerInfo');
const names = [...new Set(topKeys.map(k => k.fName))].sort();
check(JSON.stringify(names) === JSON.stringify(['TotalEvents', 'TotalLivetime', 'TotalPOT', 'env', 'metadata',
                                                'recTree', 'spillTree']), `top keys ${names}`);
const titles = { TotalPOT: ['TotalPOT', ' POT'], TotalEvents: ['TotalEvents', ' Events'],
                 TotalLivetime: ['TotalLiveTime', 'Seconds'] };
for (const [name, [title, ytitle]] of Object.entries(titles)) {
  check(JSON.stringify(topKeys.filter(k => k.fName === name).map(k => k.fCycle)) === '[1,2]', `${name} cycles 1 and 2`);
  const h = await f.readObject(name);
  check(h._typename === 'TH1D' && h.fTitle === title && h.fYaxis.fTitle === ytitle && h.fXaxis.fNbins === 1,
        `${name}: ${h._typename} "${h.fTitle}" "${h.fYaxis.fTitle}"`);
  if (name === 'TotalEvents') check(h.fArray[1] === expect.events, `TotalEvents ${h.fArray[1]}, expected ${expect.events}`);
  if (expect.totals?.[name] !== undefined)
    check(close(h.fArray[1], expect.totals[name]), `${name} ${h.fArray[1]}, expected ${expect.totals[name]}`);
}

// One spill entry per event; every record's (run, subrun, evt) names one of them.
const spill = await f.readObject('spillTree');
check(Number(spill.fEntries) === expect.events, `spillTree has ${spill.fEntries} entries, expected ${expect.events}`);
async function rows(tree, branches) {
  const sel = new TSelector();
  branches.forEach((b, i) => sel.addBranch(b, `b${i}`));
  const out = [];
  sel.Process = function () { out.push(branches.map((b, i) => this.tgtobj[`b${i}`])); };
  await treeProcess(tree, sel);
  return out;
}
const spills = new Set((await rows(spill, ['run', 'subrun', 'evt'])).map(r => r.join('/')));
const spillFields = [...new Set(Object.values(expect.spills ?? {}).flatMap(Object.keys))];
for (const [evt, ...values] of await rows(spill, ['evt', ...spillFields])) {
  const want = expect.spills?.[evt] ?? {};
  spillFields.forEach((b, i) => {
    if (want[b] !== undefined) check(close(values[i], want[b]), `spill of event ${evt}: ${b} ${values[i]}, expected ${want[b]}`);
  });
}
const rec = await f.readObject('recTree');
check(rec.fFriends?.arr?.[0]?.fTreeName === 'spillTree', 'recTree names spillTree as friend');
// The record class is described in the file: its members, in declaration order, are the record
// branch's sub-branches.
const recBranch = rec.fBranches.arr[0];
const described = f.fStreamerInfos?.arr?.find(si => si.fName === 'zev::StandardRecord');
const members = described?.fElements?.arr?.map(e => `rec.${e.fName}`) ?? [];
check(recBranch.fClassName === 'zev::StandardRecord' && members.length > 0 &&
      JSON.stringify(members) === JSON.stringify(recBranch.fBranches.arr.map(b => b.fName)),
      `StreamerInfo of zev::StandardRecord: ${members}`);
const subevts = {};
for (const [run, subrun, evt, ismc, subevt] of
     await rows(rec, ['rec.hdr.run', 'rec.hdr.subrun', 'rec.hdr.evt', 'rec.hdr.ismc', 'rec.hdr.subevt'])) {
  check(spills.has(`${run}/${subrun}/${evt}`), `record of ${run}/${subrun}/${evt} has a spill entry`);
  const wantMC = typeof expect.ismc === 'object' ? expect.ismc[evt] : expect.ismc;
  check(Boolean(ismc) === wantMC, `record of event ${evt}: ismc ${ismc}, expected ${wantMC}`);
  (subevts[evt] ??= []).push(Number(subevt));
}
if (expect.records !== undefined)
  check(JSON.stringify(subevts) === JSON.stringify(expect.records),
        `records' subevt by event ${JSON.stringify(subevts)}, expected ${JSON.stringify(expect.records)}`);

// env: the nine strings; metadata: exactly the expected map, keys byte-ascending.
async function strings(dirName) {
  const dir = await f.readDirectory(dirName);
  const out = [];
  for (const k of dir.fKeys) out.push([k.fName, (await dir.readObject(k.fName)).fString]);
  return out;
}
const env = await strings('env');
check(JSON.stringify(env.map(e => e[0])) ===
      JSON.stringify(['user', 'hostname', 'pwd', 'publiccontext', 'privatecontext', 'date', 'cmd', 'output', 'env']),
      `env keys ${env.map(e => e[0])}`);
const meta = await strings('metadata');
const want = Object.entries(expect.metadata).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
check(JSON.stringify(meta) === JSON.stringify(want), `metadata ${JSON.stringify(meta)}, expected ${JSON.stringify(want)}`);

finish(`jsroot read ${fileName}: keys, totals, ${spill.fEntries} spill entries, ${rec.fEntries} records, env, metadata`);
