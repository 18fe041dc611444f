// Fixed seeds reproduce the chain: `node response_same.mjs a.root b.root` (JSROOT_DIR names the
// jsroot package) requires the digits and hits of every event of two runs of the tiny chain job
// to be identical.
import { openFile, TSelector, treeProcess, check, finish } from '../../../standin/root/io/test/jsroot/common.mjs';

async function read(name) {
  const events = await (await openFile(name)).readObject('Events');
  const sel = new TSelector();
  for (const b of ['rawdata::RawDigits_daq__RespTiny', 'rb::CellHits_calhit__RespTiny']) sel.addBranch(b);
  const rows = [];
  sel.Process = function () {
    rows.push(JSON.stringify([Object.values(this.tgtobj['rawdata::RawDigits_daq__RespTiny'].obj),
                              Object.values(this.tgtobj['rb::CellHits_calhit__RespTiny'].obj)]));
  };
  await treeProcess(events, sel);
  return rows;
}
const [a, b] = [await read(process.argv[2]), await read(process.argv[3])];
check(a.length === 5 && a.length === b.length, `${a.length} and ${b.length} events`);
a.forEach((row, i) => check(row === b[i], `event ${i + 1} differs`));
finish('two runs of the chain agree');
