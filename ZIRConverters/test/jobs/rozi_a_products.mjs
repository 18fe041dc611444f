// Job A's trigger hits as JSROOT reads them from the event file, against the digits and the raw
// trigger of the same event: one hit per digit in digit order, with the digit's electronics
// channel, plane and cell of its logical channel, the view of the plane's parity, sample 0 as the
// ADC, trigger start + digit TDC as the time, detector 3 (ROZI) and no overflow flag.
// Usage: node rozi_a_products.mjs zir_rozi_a.root
import { openFile, TSelector, treeProcess, check, finish } from '../../../standin/root/io/test/jsroot/common.mjs';

const [fileName] = process.argv.slice(2);
const branches = {
  hits: 'onyxddt::DAQHits_zir__ZIRA',
  digits: 'rawdata::RawDigits_daq__ZIRA',
  triggers: 'rawdata::RawTriggers_daq__ZIRA',
};

const file = await openFile(fileName);
const tree = await file.readObject('Events');
const names = tree.fBranches.arr.map(b => b.fName);
for (const b of Object.values(branches)) check(names.includes(b), `branch "${b}" missing from ${fileName}`);

// One pass per branch: a selector reading several split object branches mixes their members.
const rows = {};
for (const [what, b] of Object.entries(branches)) {
  if (!names.includes(b)) continue;
  rows[what] = [];
  const sel = new TSelector();
  sel.addBranch(b, 'v');
  sel.Process = function() { rows[what].push(this.tgtobj.v); };
  await treeProcess(tree, sel);
}
if (!rows.hits || !rows.digits || !rows.triggers) finish('');

check(rows.hits.length === 3, `${rows.hits.length} events, expected 3`);
let nHits = 0;
for (let e = 0; e < rows.hits.length; ++e) {
  const w = rows.hits[e], digits = rows.digits[e].obj, triggers = rows.triggers[e].obj;
  check(w._typename === 'art::Wrapper<vector<onyxddt::DAQHit> >', `event ${e}: wrapper class ${w._typename}`);
  check(w.present === true, `event ${e}: hit list not present`);
  const hits = w.obj ?? [];
  check(hits.length > 0 && hits.length === digits.length, `event ${e}: ${hits.length} hits for ${digits.length} digits`);
  check(triggers.length === 1, `event ${e}: ${triggers.length} raw triggers`);
  const start = BigInt(triggers[0]?.fTriggerTimingMarker_TimeStart ?? 0);
  for (let i = 0; i < Math.min(hits.length, digits.length); ++i) {
    const h = hits[i], d = digits[i], at = `event ${e} hit ${i}`;
    const plane = Math.floor(d.fChannel / 65536), cell = d.fChannel % 65536;
    const got = [h._typename, h._theDetID, h._theChannel, h._thePlane.val, h._theCell.val, h._theView.val, h._theADC.val,
                 BigInt(h._theTDC.val), h._theTDC.frac, h._FEBOverflowError];
    const want = ['onyxddt::DAQHit', 3, d.fDaqChannel, plane, cell, plane % 2 ? 1 : 2, d.fADC[0] & 0xffff,
                  start + BigInt(d.fTDC[0]), 0, false];
    check(want.every((x, k) => got[k] === x), `${at}: got ${got.map(String).join(' ')}, expected ${want.map(String).join(' ')}`);
    ++nHits;
  }
}
finish(`jsroot read ${nHits} trigger hits of ${fileName} as expected`);
