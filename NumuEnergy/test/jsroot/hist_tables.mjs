// The chain's analyzers' histograms and trees against the tables of their definitions: names,
// axis titles, binnings and classes of the muon-identification validation ("remidvalidate") and
// the energy validation ("numueana"); titles, branches, leaf lists and buffer sizes of the
// muon-identification trees ("remidtrain").   node hist_tables.mjs numu_chain_hist.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const file = await openFile(process.argv[2]);
let failures = 0;
const fail = m => { console.error(`MISMATCH: ${m}`); ++failures; };

const families = {
  pid: [95, -0.1, 1.1, 'pid', 'NTracks'], nscat: [301, -0.5, 301, 'nscat', 'NTracks'],
  ndedx: [301, -0.5, 301, 'ndedx', 'NTracks'], cosscat: [300, -1.1, 1.1, 'cos #theta_{scat}', ''],
  avgdedx: [500, 0, 0.01, 'average dE/dx (GeV/cm)', 'NTracks'], dedx: [500, 0, 0.01, 'dE/dx (GeV/cm)', ''],
  best: [201, -1.005, 1.005, 'highest pid in the best slice', 'Events'],
};
const remid = [
  ['fpid', 'pid'], ['fpidnc', 'pid'], ['fpidcc', 'pid'], ['fpidcccut', 'pid'], ['fnscat', 'nscat'], ['fndedx', 'ndedx'],
  ['fcosscat', 'cosscat'], ['favgdedx', 'avgdedx'], ['fdedx', 'dedx'], ['fpidnchigh', 'pid'], ['fpidcchigh', 'pid'],
  ['fpidhigh', 'pid'], ['fnscathigh', 'nscat'], ['fndedxhigh', 'ndedx'], ['fcosscathigh', 'cosscat'],
  ['favgdedxhigh', 'avgdedx'], ['fdedxhigh', 'dedx'], ['fpidmu', 'pid'], ['fnscatmu', 'nscat'], ['fndedxmu', 'ndedx'],
  ['fcosscatmu', 'cosscat'], ['favgdedxmu', 'avgdedx'], ['fdedxmu', 'dedx'], ['fpidmucont', 'pid'],
  ['fnscatmucont', 'nscat'], ['fndedxmucont', 'ndedx'], ['fcosscatmucont', 'cosscat'], ['favgdedxmucont', 'avgdedx'],
  ['fdedxmucont', 'dedx'], ['fbestcc', 'best'], ['fbestnc', 'best'],
];
async function checkHist(path, cls, x, xt, yt, y) {
  const h = await file.readObject(path).catch(() => null);
  if (!h) return fail(`${path} missing`);
  if (h._typename !== cls) fail(`${path}: ${h._typename}, expected ${cls}`);
  const ax = h.fXaxis;
  if (ax.fNbins !== x[0] || Math.abs(ax.fXmin - x[1]) > 1e-9 || Math.abs(ax.fXmax - x[2]) > 1e-9)
    fail(`${path}: x binning ${ax.fNbins} ${ax.fXmin} ${ax.fXmax}`);
  if (ax.fTitle !== xt) fail(`${path}: x title "${ax.fTitle}", expected "${xt}"`);
  if (h.fYaxis.fTitle !== yt) fail(`${path}: y title "${h.fYaxis.fTitle}", expected "${yt}"`);
  if (y) {
    const ay = h.fYaxis;
    if (ay.fNbins !== y[0] || ay.fXmin !== y[1] || ay.fXmax !== y[2]) fail(`${path}: y binning`);
  }
}
const dir = await file.readDirectory('remidvalidate');
const names = dir.fKeys.map(k => k.fName);
if (JSON.stringify(names) !== JSON.stringify(remid.map(r => r[0]))) fail(`remidvalidate keys ${names}`);
for (const [name, fam] of remid) {
  const [n, lo, hi, xt, yt] = families[fam];
  await checkHist(`remidvalidate/${name}`, 'TH1F', [n, lo, hi], xt, yt);
}

const reco = ['Reco Neutrino Energy (GeV)', 'Slices'], diff = ['(Reco - Neutrino Energy)/Neutrino Energy', 'Slices'];
const numue = [
  ['Energy', reco, [200, -0.1, 10]], ['CalCCEnergy', reco, [200, -0.1, 10]], ['TrkQEEnergy', reco, [200, -0.1, 10]],
  ['TrkNonQEEnergy', reco, [200, -0.1, 10]], ['AngleQEEnergy', reco, [200, -0.1, 10]],
  ['AngleQEError', ['Error on Neutrino Energy', 'Slices'], [200, -0.1, 5]],
  ['EnergyDiff', diff, [500, -3, 3]], ['CalCCEnergyDiff', diff, [500, -3, 3]], ['TrkQEEnergyDiff', diff, [500, -3, 3]],
  ['TrkNonQEEnergyDiff', diff, [500, -3, 3]], ['AngleQEEnergyDiff', diff, [500, -3, 3]],
  ['HadronCalEnergy', ['Reco Hadron Energy (GeV)', 'Slices'], [200, -0.1, 10]],
  ['HadronTrkEnergy', ['Track Hadron Energy (GeV)', 'Slices'], [200, -0.1, 5]],
  ['NDTrkLenActive', ['Track Length (cm) in Active Region', 'Slices'], [200, 0, 1400]],
  ['NDTrkLenCatcher', ['Track Length (cm) in Catcher Region', 'Slices'], [200, 0, 800]],
  ['NDTrkCalActive', ['Track Energy (GeV) in Active Region', 'Slices'], [200, 0, 10]],
  ['NDTrkCalTransition', ['Track Energy (GeV) in Tran. Plane', 'Slices'], [200, 0, 0.5]],
  ['NDTrkCalCatcher', ['Track Energy (GeV) in Catcher Region', 'Slices'], [200, 0, 2]],
  ['NDHadCalActive', ['Hadron Energy (GeV) in Active Region', 'Slices'], [200, 0, 10]],
  ['NDHadCalTransition', ['Hadron Energy (GeV) in Tran. Plane', 'Slices'], [200, 0, 0.5]],
  ['NDHadCalCatcher', ['Hadron Energy (GeV) in Catcher Region', 'Slices'], [200, 0, 2]],
];
for (const [name, [xt, yt], x] of numue) await checkHist(`numueana/${name}`, 'TH1F', x, xt, yt);
for (const name of ['Energy2D', 'CalCCEnergy2D', 'TrkQEEnergy2D', 'TrkNonQEEnergy2D', 'AngleQEEnergy2D'])
  await checkHist(`numueana/${name}`, 'TH2F', [200, 0, 20], 'Reco Energy (GeV)', 'Neutrino Energy (GeV)', [200, 0, 20]);

const trees = {
  fTreeS: ['kNN Input Variables for Signal', 'trackLength F dedxSep F scatSep F nuE F intType I visE F recoE F measFrac F'],
  fTreeB: ['kNN Input Variables for Background', 'trackLength F dedxSep F scatSep F nuE F intType I pdg I visE F recoE F measFrac F'],
  fDedxSample: ['Variables for Creating Dedx Sample Histograms',
                'dedx F nDedx I nDedxUsed I distFromEnd F trackLength F nPlane I pdg I intType I vert O used O nuE F'],
  fScatSample: ['Variables for Creating Scattering Sample Histograms',
                'cosScat F distFromLastScat F scatVar F nScat I distFromEnd F trackLength F nPlane I pdg I intType I'],
};
for (const [name, [title, leafList]] of Object.entries(trees)) {
  const t = await file.readObject(`remidtrain/${name}`).catch(() => null);
  if (!t) { fail(`tree ${name} missing`); continue; }
  if (t.fTitle !== title) fail(`${name}: title "${t.fTitle}"`);
  const want = leafList.split(' ');
  const got = t.fBranches.arr;
  if (got.length * 2 !== want.length) fail(`${name}: ${got.length} branches`);
  got.forEach((b, i) => {
    const bn = want[2 * i], type = want[2 * i + 1];
    const leaf = bn === 'cosScat' ? 'cosSact' : bn;
    if (b.fName !== bn) fail(`${name} branch ${i}: ${b.fName}, expected ${bn}`);
    if (b.fTitle !== `${leaf}/${type}`) fail(`${name}.${b.fName}: leaf list "${b.fTitle}", expected "${leaf}/${type}"`);
    if (b.fBasketSize !== 32000) fail(`${name}.${b.fName}: buffer ${b.fBasketSize}`);
  });
}
if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
console.log('histograms and trees as defined');
