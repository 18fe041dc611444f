// Independent check of g4lite_validate's histogram file with JSROOT:
// `node validate_histograms.mjs g4lite_validate.root` (JSROOT_DIR names the jsroot package).
// The decay-case histograms decode with their axes, and their bin contents add up to the
// entries (10^4 Michel positrons, 10^4 decay times).
import { openFile, check, finish } from '../../root/io/test/jsroot/common.mjs';

const f = await openFile(process.argv[2]);
for (const [name, bins, lo, hi, entries] of [['V6_michel_x', 50, 0, 1, 10000], ['V6_decay_time', 100, 0, 20000, 10000]]) {
  const h = await f.readObject(name);
  check(h._typename === 'TH1D', `${name}: type ${h._typename}`);
  check(h.fXaxis.fNbins === bins && h.fXaxis.fXmin === lo && h.fXaxis.fXmax === hi,
        `${name}: axis ${h.fXaxis.fNbins} ${h.fXaxis.fXmin} ${h.fXaxis.fXmax}`);
  check(h.fEntries === entries, `${name}: ${h.fEntries} entries`);
  const sum = h.fArray.reduce((a, b) => a + b, 0);
  check(sum === entries, `${name}: bin contents add up to ${sum}`);
}
// The Michel spectrum rises towards its end point: the top tenth of x holds more than the bottom half.
const x = await f.readObject('V6_michel_x');
const low = x.fArray.slice(1, 26).reduce((a, b) => a + b, 0), high = x.fArray.slice(46, 51).reduce((a, b) => a + b, 0);
check(high > low, `Michel spectrum: ${high} in x > 0.9 against ${low} below 0.5`);
finish('validation histograms checked by JSROOT');
