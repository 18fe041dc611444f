// Reads the commissioning job's histogram file with JSROOT: `node check_hist.mjs FILE`.
// Checks the names, titles and binnings of the rate, hardware-status, channel-plot and low-energy
// histograms (y binnings of the maps too; the prototype has 128 planes of 96 cells), the per-FEB
// bundles of the two watched FEBs (both see hits), the "le" tree's 28 leaves and the empty "occ"
// ntuple (fewer than 10001 events) with its six leaves. Exits 1 with a message per mismatch.
const { openFile } = await import(`${process.env.JSROOT_DIR}/modules/io.mjs`);
const f = await openFile(process.argv[2]);
let failures = 0;
const fail = msg => { console.error(`MISMATCH: ${msg}`); failures++; };
const hists = [
  ['cosmicmetrics/fNEvents', ';;Number of events', 2, 0, 2],
  ['cosmicmetrics/trackLength', ';Track Length (cm);', 100, 0, 1000],
  ['cosmicmetrics/coscosmic', ';Cos #theta wrt zenith', 1000, 0, 1],
  ['cosmicmetrics/cosmicrate', ';Cosmic Rate (Hz)', 1, 0, 100000],
  ['cosmicmetrics/HitTNSX', ';Time (ns);hits', 70, -100000, 600000],
  ['cosmicmetrics/HitTNSY', ';Time (ns);hits', 70, -100000, 600000],
  ['leana/fEventCount', ';;Events Seen', 1, -0.5, 0.5],
  ['leana/fSliceSz', ';N_{hit};N_{slices}', 101, -0.5, 100.5],
  ['leana/fSliceSzVsEvent', ';Event;N_{hit}', 100, 0, 1000000, 101, -0.5, 100.5],
  ['leana/f1HitADC', ';ADC;N_{hit}', 4096, -0.5, 4095.5],
  ['leana/f1HitTDC', ';t [#musec]; N_{hit}', 700, -100, 600],
  ['leana/f1HitADCvsTDC', ';t [#musec]; ADC', 700, -100, 600, 4096, -0.5, 4095.5],
  ['leana/f2HitDplane', ';#Delta_{plane}', 51, -0.5, 50.5],
  ['leana/f3HitDplane', ';#Delta_{plane}', 51, -0.5, 50.5],
  ['leana/f3HitSamePlaneDcell', ';#Delta_{cell}', 51, -0.5, 50.5],
  ['leana/f3HitDiffPlaneDcell', ';#Delta_{cell}', 51, -0.5, 50.5],
  ['hwcheck/hNRawDigits', ';NRawDigits;Events', 100, -0.5, 10000.5],
  ['hwcheck/hNDCMs', ';NDCMs;Events', 169, -0.5, 168.5],
  ['hwcheck/hPresentDCMs', ';DCM number + 12#timesdiblock number;Events', 168, -0.5, 167.5],
  ['hwcheck/hMissingDCMs', ';DCM number + 12#timesdiblock number;Events', 168, -0.5, 167.5],
];
// The channel plots: plane-versus-cell maps and track distributions of both cuts.
const planes = [129, -0.5, 128.5], cells = [97, -0.5, 96.5];
for (const v of ['X', 'Y']) {
  hists.push([`channelplots/HBookedChanCP_${v}_1`, `Booked Channel, ${v}, group 1`, ...planes, ...cells]);
  hists.push([`channelplots/HRawDigits_${v}_0`, `Raw Digits, ${v}, All`, ...planes, ...cells]);
  hists.push([`channelplots/HRawDigits_${v}_1`, `Raw Digits, ${v}, On Good Tracks`, ...planes, ...cells]);
}
for (const [cut, name] of [[0, 'All Tracks'], [1, 'Good Tracks']]) {
  hists.push([`channelplots/HExtentPlaneTrk_${cut}`, `Track Extent, Planes, ${name}`, ...planes]);
  hists.push([`channelplots/HNCellTrk_${cut}`, `Track Number of Cells, ${name}`, ...planes]);
  hists.push([`channelplots/HNCellViewTrk_X_${cut}`, `Track Number of Cells, X, ${name}`, ...planes]);
  hists.push([`channelplots/HNCellViewTrk_Y_${cut}`, `Track Number of Cells, Y, ${name}`, ...planes]);
}
for (const [name, title, n, lo, hi, ny, ylo, yhi] of hists) {
  let h;
  try { h = await f.readObject(name); } catch (e) { fail(`${name}: missing`); continue; }
  // "title;x;y": the histogram's title and its axis titles.
  const [t, x = '', y = ''] = title.split(';');
  if (h.fTitle !== t || h.fXaxis.fTitle !== x || (h.fYaxis.fTitle ?? '') !== y)
    fail(`${name}: titles "${h.fTitle}" "${h.fXaxis.fTitle}" "${h.fYaxis.fTitle}"`);
  if (h.fXaxis.fNbins !== n || h.fXaxis.fXmin !== lo || h.fXaxis.fXmax !== hi)
    fail(`${name}: binning ${h.fXaxis.fNbins} ${h.fXaxis.fXmin} ${h.fXaxis.fXmax}`);
  if (ny !== undefined && (h.fYaxis.fNbins !== ny || h.fYaxis.fXmin !== ylo || h.fYaxis.fXmax !== yhi))
    fail(`${name}: y binning ${h.fYaxis.fNbins} ${h.fYaxis.fXmin} ${h.fYaxis.fXmax}`);
}
for (const feb of ['g1_3_01_01_00', 'g1_3_01_01_01']) {
  try {
    const h = await f.readObject(`channelplots/${feb}_All/ADC`);
    if (!(h.fEntries > 0)) fail(`${feb}: no hits`);
    await f.readObject(`channelplots/${feb}_OnTracks/HitsPerPixel`);
  } catch (e) { fail(`${feb}: missing`); }
}
try {
  const le = await f.readObject('leana/le');
  const leaves = le.fBranches.arr[0].fBranches.arr.length;
  if (leaves !== 28) fail(`le: ${leaves} leaves`);
  if (!(le.fEntries > 0)) fail('le: no entries');
} catch (e) { fail('le: missing'); }
try {
  const occ = await f.readObject('chanocc/occ');
  if (occ.fEntries !== 0) fail(`occ: ${occ.fEntries} entries`);
  const leaves = occ.fBranches.arr.map(b => b.fName).join(':');
  if (leaves !== 'run:subrun:view:ip:ic:occ') fail(`occ: leaves ${leaves}`);
} catch (e) { fail('occ: missing'); }
if (failures) process.exit(1);
console.log('histogram file checked');
