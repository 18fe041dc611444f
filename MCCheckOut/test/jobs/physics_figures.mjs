// Physics figures of the checkout jobs, each against a loose bound that catches breakage:
//   node physics_figures.mjs <figure> <file.root>
// figures: twobody (median |fNeutrinoEnuDiffBothBest| and the 68 % quantile of
// fNeutrinoDirectionDiffBest), moliere (mean Moliere radius), masspeak (median of "massPeak"),
// timediff (mean of "TimeDiff"). Means are over the histogram's range; quantiles use bin centres,
// with under- and overflow at the range's ends. "report" as a third argument prints the figure
// and its bound without failing.
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const [figure, fileName, mode] = process.argv.slice(2);
const file = await openFile(fileName);
let failures = 0;

const centres = h => {
   const { fNbins: n, fXmin: lo, fXmax: hi } = h.fXaxis;
   const w = (hi - lo) / n;
   return Array.from({ length: n + 2 }, (_, i) => (i === 0 ? lo : i === n + 1 ? hi : lo + (i - 0.5) * w));
};
// The q-quantile of f(x) over all entries of h (under- and overflow included).
function quantile(h, q, f = x => x) {
   const pts = centres(h).map((x, i) => [f(x), h.fArray[i]]).filter(([, n]) => n > 0).sort((a, b) => a[0] - b[0]);
   const total = pts.reduce((s, [, n]) => s + n, 0);
   let sum = 0;
   for (const [x, n] of pts) { sum += n; if (sum >= q * total) return x; }
   return NaN;
}
const mean = h => h.fTsumwx / h.fTsumw;
function report(name, value, lo, hi, unit, entries) {
   const ok = value >= lo && value <= hi;
   console.log(`${figure}: ${name} = ${value.toFixed(3)} ${unit} over ${entries} entries (bound [${lo}, ${hi}], ${ok ? 'ok' : 'FAILED'})`);
   if (!ok && mode !== 'report') failures++;
}

if (figure === 'twobody') {
   const de = await file.readObject('neutrinoana/fNeutrinoEnuDiffBothBest');
   const angle = await file.readObject('neutrinoana/fNeutrinoDirectionDiffBest');
   report('median |dE| (both estimates)', quantile(de, 0.5, Math.abs), 0, 0.25, 'GeV', de.fEntries);
   report('68 % quantile of the direction difference', quantile(angle, 0.68), 0, 20, 'deg', angle.fEntries);
} else if (figure === 'moliere') {
   const h = await file.readObject('showeranacheck/fMoliereRadius');
   report('mean Moliere radius', mean(h), 3, 20, 'cm', h.fEntries);
} else if (figure === 'masspeak') {
   const h = await file.readObject('tutanalyzer/massPeak');
   // The median, over- and underflow included: a mass scale off by a factor shows. The prongs'
   // energies are calibrated deposits, about 0.60 of a photon shower's energy on the simulated far
   // detector (docs/energy-scale.md), so the pair mass lies near 0.60 x 135 = 81 MeV.
   report('median two-prong mass', quantile(h, 0.5), 60, 110, 'MeV', h.fEntries);
} else if (figure === 'timediff') {
   const h = await file.readObject('closeintime/TimeDiff');
   report('mean photon time - hit time', mean(h), -200, 200, 'ns', h.fEntries);
} else {
   console.error(`unknown figure "${figure}"`);
   process.exit(2);
}
process.exit(failures ? 1 : 0);
