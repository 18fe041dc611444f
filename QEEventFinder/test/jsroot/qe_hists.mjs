// QeFinderVal's 64 histograms against their table: family then variable order, names, axis
// titles, binnings and class; the All family holds every scored topology's entries.
//   node qe_hists.mjs qe_validate_hist.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const file = await openFile(process.argv[2]);
let failures = 0;
const fail = m => { console.error(`MISMATCH: ${m}`); ++failures; };
const vars = [['Ntrk', 'Ntrk', 5, -1.5, 3.5], ['Mode', 'Mode', 3, -1.5, 1.5], ['OffTrkE', 'OffE', 100, -0.05, 1.05],
              ['Ediff', 'Ediff', 100, -1, 1], ['EdiffZ', 'EdiffZ', 100, -15, 5], ['Dedx', 'Dedx', 100, -1, 6],
              ['Pdg', 'Pdg', 16, -0.5, 15.5], ['Pid', 'PID', 100, -5.5, 1.5]];
const families = ['All', '1Trk', '2Trk', '0Trk', '1TrkTrueQE', '2TrkTrueQE', '1TrkTrueNonQE', '2TrkTrueNonQE'];
const expected = families.flatMap(f => vars.map(v => v[0] + f));
const dir = await file.readDirectory('qefinderval');
const names = dir.fKeys.map(k => k.fName);
if (JSON.stringify(names) !== JSON.stringify(expected)) fail(`order: ${names.join(' ')}`);
const entries = {};
for (const f of families)
  for (const [name, xt, n, lo, hi] of vars) {
    const h = await file.readObject(`qefinderval/${name}${f}`).catch(() => null);
    if (!h) { fail(`${name}${f} missing`); continue; }
    if (h._typename !== 'TH1F') fail(`${name}${f}: ${h._typename}`);
    const ax = h.fXaxis;
    if (ax.fNbins !== n || Math.abs(ax.fXmin - lo) > 1e-9 || Math.abs(ax.fXmax - hi) > 1e-9) fail(`${name}${f}: binning`);
    if (ax.fTitle !== xt || h.fYaxis.fTitle !== 'Slices' || h.fTitle !== '') fail(`${name}${f}: titles`);
    entries[name + f] = h.fEntries;
  }
if (entries.PidAll !== entries.Pid1Trk + entries.Pid2Trk + entries.Pid0Trk) fail('All is not the sum of the topologies');
if (entries.Pid1Trk !== entries.Pid1TrkTrueQE + entries.Pid1TrkTrueNonQE) fail('1Trk is not QE + non-QE');
if (entries.Pid2Trk !== entries.Pid2TrkTrueQE + entries.Pid2TrkTrueNonQE) fail('2Trk is not QE + non-QE');
if (!(entries.PidAll > 0)) fail('no slices filled');
if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
console.log(`jsroot checked 64 histograms, ${entries.PidAll} slices`);
