// Reads the prong check's histogram file with JSROOT, independently of our own reader:
// `node check_validate.mjs file.root slice|vertex [minEntries [moduleLabel]]`. Checks the 36 histograms' names,
// classes, titles and binning, and per tree entry the invariants between the vector branches;
// "vertex" means the prongs were reached through the slice's vertex, so rVx..rVz are set;
// "perfect": through the slice, every particle matched with completeness and purity 1, no dangling
// prong and an event score of 1; "notruth": through the slice, without truth comparison.
// Prints the summary figures of the file. Exits 1 with a message per mismatch.
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const [fileName, route, minEntriesArg, label = 'fuzzykvalidate'] = process.argv.slice(2);
const viaVertex = route === 'vertex';
const perfect = route === 'perfect';
const withTruth = route !== 'notruth';
const minEntries = Number(minEntriesArg ?? 1);
let failures = 0;
const fail = msg => { console.error(`MISMATCH: ${msg}`); failures++; };

// name, title, x bins, low, high[, y bins, low, high]
const histos = [
  ['fHistoNt', 'Number of Prongs (3D+2D) per vertex;Prongs', 17, -0.5, 16.5],
  ['fHisto3D', 'Number of 3D Prongs per vertex;3D Prongs', 9, -0.5, 8.5],
  ['fHisto2D', 'Number of 2D Prongs per vertex;2D Prongs', 9, -0.5, 8.5],
  ['fHisto3Dvs2D', '3D Prongs vs 2D Prongs;2D Prongs;3D Prongs', 9, -0.5, 8.5, 9, -0.5, 8.5],
  ['fHistoLen', 'Prong length;length(cm)', 350, 0, 7000],
  ['fHistoSX', 'Start X coordinate ;x(cm)', 160, -800, 800],
  ['fHistoSY', 'Start Y coordinate ;y(cm)', 160, -800, 800],
  ['fHistoSZ', 'Start Z coordinate ;z(cm)', 120, 0, 6000],
  ['fHistoDX', 'X direction ;x dir', 101, -1.01, 1.01],
  ['fHistoDY', 'Y direction ;y dir', 101, -1.01, 1.01],
  ['fHistoDZ', 'Z direction ;z dir', 101, -1.01, 1.01],
  ['fHistoNCells', 'Number of cells in Prong; cells', 200, 0, 400],
  ['fHistoNCellsX', 'Number of cells in Prong X view; x cells', 150, 0, 300],
  ['fHistoNCellsY', 'Number of cells in Prong Y view; y cells', 150, 0, 300],
  ['fHistoNCellsXY', 'Y cells vs. X cells;x cells;y cells', 150, 0, 300, 150, 0, 300],
  ['fHistoGeV', 'GeV of Prong ;GeV', 500, 0, 50],
  ['fHistoGeVYvX', 'GeVY vs GeVX ;GeVX;GeVY', 250, 0, 25, 250, 0, 25],
  ['fHistoEff', 'Efficiency of matched visible particles;eff', 101, 0, 1.01],
  ['fHistoPur', 'Purity of matched visible particles;purity', 101, 0, 1.01],
  ['fHistoAngle', 'Angle between true particle and reco Prong;theta', 91, 0, 182],
  ['fHistoMatched', 'Number of visible primaries matched to reco Prongs', 13, -0.5, 12.5],
  ['fHistoUnMatched', 'Number of visible primaries unmatched to reco Prongs', 13, -0.5, 12.5],
  ['fHistoLeft', 'Number of reco Prongs not matched', 9, -0.5, 8.5],
  ['fHistoLeptonEff', 'Completeness of matched primary leptons;eff', 101, 0, 1.01],
  ['fHistoLeptonPur', 'Purity of matched primary leptons;purity', 101, 0, 1.01],
  ['fHistoLeptonAngle', 'Angle between primary lepton and reco Prong', 91, 0, 182],
  ['fHistoUvL', 'Unmatched primaries vs Unmatched reco Prongs;reco Prongs;primaries', 9, -0.5, 8.5, 9, -0.5, 8.5],
  ['fHistoUnVisE', 'Visible energy of unmatched primaries;GeV', 250, 0, 5],
  ['fHistoMVisE', 'Visible energy of matched primaries;GeV', 250, 0, 5],
  ['fHistoEffvEvis', 'Completeness vs Visible energy for match;visE(GeV);eff', 250, 0, 5, 101, 0, 1.01],
  ['fHistoPurvEvis', 'Purity vs Visible energy for match;visE(GeV);purity', 250, 0, 5, 101, 0, 1.01],
  ['fHistoAnglevEvis', 'Angle diff vs Visible energy for match;visE(GeV);theta', 250, 0, 5, 91, 0, 182],
  ['fHistoEffvPur', 'Completeness vs Purity for visible primaries;purity;eff', 101, 0, 1.01, 101, 0, 1.01],
  ['fHistoDEffvPur', 'Completeness vs Purity for dangling reco Prongs;purity;eff', 101, 0, 1.01, 101, 0, 1.01],
  ['fHistoMatchMetric', '|E_truepart - E_recoProng|/E_truepart', 200, 0, 100],
  ['fHistoEventScore', 'Event Score for optimization;score;events', 101, 0, 1.01],
];

const file = await openFile(fileName);
const dir = await file.readDirectory(label);
const keys = dir.fKeys.filter(k => k.fName !== 'StreamerInfo').map(k => `${k.fName}:${k.fClassName}`);
const want = ['FuzzyKValidate:TTree', ...histos.map(h => `${h[0]}:${h.length > 5 ? 'TH2F' : 'TH1F'}`)];
if (keys.join(' ') !== want.join(' ')) fail(`keys: got ${keys.join(' ')}`);
const near = (a, b) => Math.abs(a - b) < 1e-6;
for (const [name, title, nx, lx, hx, ny, ly, hy] of histos) {
  const h = await file.readObject(`${label}/${name}`);
  if (!h) { fail(`${name}: not readable`); continue; }
  // As ROOT does, ";" separates the histogram title from the axis titles.
  const [main, xTitle = '', yTitle = ''] = title.split(';');
  if (h.fTitle !== main || h.fXaxis.fTitle !== xTitle || h.fYaxis.fTitle !== yTitle)
    fail(`${name}: titles "${h.fTitle}" "${h.fXaxis.fTitle}" "${h.fYaxis.fTitle}"`);
  const ax = h.fXaxis;
  if (ax.fNbins !== nx || !near(ax.fXmin, lx) || !near(ax.fXmax, hx)) fail(`${name}: x axis ${ax.fNbins} ${ax.fXmin} ${ax.fXmax}`);
  if (ny !== undefined) {
    const ay = h.fYaxis;
    if (ay.fNbins !== ny || !near(ay.fXmin, ly) || !near(ay.fXmax, hy)) fail(`${name}: y axis ${ay.fNbins} ${ay.fXmin} ${ay.fXmax}`);
  }
}

const tree = await file.readObject(`${label}/FuzzyKValidate`);
const names = ['nt3D', 'nt2D', 'view', 'sX', 'dZ', 'ncells', 'gevTot', 'len', 'matchedPDG', 'matchedProngIndx',
               'matchedEff', 'matchedPur', 'matchedAngleDiff', 'unmatchedPDG', 'unmatchedVET', 'matchedProngs',
               'unmatchedProngs', 'danglerProngs', 'danglerPDG', 'danglerProngIndx', 'danglerEff', 'eventScore',
               'NuEVSl', 'rVx', 'rVy', 'rVz'];
const cols = {};
for (const n of names) {
  const sel = new TSelector();
  sel.addBranch(n, 'v');
  cols[n] = [];
  sel.Process = function() { const v = this.tgtobj.v; cols[n].push(ArrayBuffer.isView(v) || Array.isArray(v) ? Array.from(v, Number) : Number(v)); };
  try { await treeProcess(tree, sel); } catch (e) { fail(`branch ${n}: ${e}`); }
}
const entries = Number(tree.fEntries);
if (entries < minEntries) fail(`${entries} tree entries, expected at least ${minEntries}`);
let nPerfect = 0, nMatched = 0, nUnmatched = 0, nDangling = 0, sumEff = 0, sumPur = 0, sumScore = 0, nProng3D = 0;
for (let i = 0; i < entries; ++i) {
  const c = n => cols[n][i];
  const n3 = c('nt3D'), n2 = c('nt2D'), nAll = n3 + n2;
  for (const v of ['view', 'sX', 'dZ', 'ncells', 'gevTot', 'len'])
    if (c(v).length !== nAll) fail(`entry ${i}: ${v} has ${c(v).length} values for ${nAll} prongs`);
  c('view').forEach((v, k) => { if (k < n3 ? v !== 2 : v !== 0 && v !== 1) fail(`entry ${i}: prong ${k} of view ${v}`); });
  if (c('matchedProngs') !== c('matchedPDG').length || c('unmatchedProngs') !== c('unmatchedPDG').length ||
      c('danglerProngs') !== c('danglerPDG').length || c('danglerProngs') !== c('danglerProngIndx').length)
    fail(`entry ${i}: counts differ from their vectors`);
  // Each matched prong index and dangler index is a 3-D prong of this entry, and they never coincide.
  const used = new Set(c('matchedProngIndx'));
  for (const k of [...used, ...c('danglerProngIndx')]) if (!(k >= 0 && k < n3)) fail(`entry ${i}: prong index ${k}`);
  for (const k of c('danglerProngIndx')) if (used.has(k)) fail(`entry ${i}: prong ${k} matched and dangling`);
  if (withTruth && used.size + c('danglerProngs') !== n3) fail(`entry ${i}: ${used.size} used + ${c('danglerProngs')} dangling != ${n3}`);
  if (n3 === 0 && c('matchedProngs') !== 0) fail(`entry ${i}: matched without 3-D prongs`);
  if (n3 === 0) for (const e of c('unmatchedVET')) if (e !== -1) fail(`entry ${i}: unmatchedVET ${e} without 3-D prongs`);
  c('matchedEff').forEach(e => { if (!(e > 0 && e <= 1)) fail(`entry ${i}: matchedEff ${e}`); });
  const s = c('eventScore');
  if (!(s >= 0 && s <= 1 + 1e-6)) fail(`entry ${i}: eventScore ${s}`);
  if (withTruth && !(c('NuEVSl') > 0)) fail(`entry ${i}: NuEVSl ${c('NuEVSl')}`);
  if (!withTruth) {
    if (c('NuEVSl') !== -1 || s !== 0) fail(`entry ${i}: NuEVSl ${c('NuEVSl')}, eventScore ${s} without truth`);
    for (const v of ['matchedPDG', 'matchedEff', 'unmatchedPDG', 'unmatchedVET', 'danglerPDG', 'danglerEff'])
      if (c(v).length) fail(`entry ${i}: ${v} filled without truth`);
  }
  if (perfect && c('matchedProngs') + c('unmatchedProngs') === 0) {
    // A slice whose particle left hits in one view only: its prong dangles without a particle.
    if (c('danglerProngs') !== n3 || !c('danglerPDG').every(p => p === -99) || s !== 0)
      fail(`entry ${i}: prong of no visible particle: dangler PDGs ${c('danglerPDG')}, score ${s}`);
  } else if (perfect) {
    ++nPerfect;
    const one = x => Math.abs(x - 1) < 1e-4;
    if (c('matchedProngs') < 1 || c('unmatchedProngs') || c('danglerProngs') || !one(s) ||
        !c('matchedEff').every(one) || !c('matchedPur').every(one))
      fail(`entry ${i}: not perfect: eff ${c('matchedEff')} pur ${c('matchedPur')} dangling ${c('danglerProngs')} score ${s}`);
  }
  const vtxSet = c('rVx') !== -999 && c('rVy') !== -999 && c('rVz') !== -999;
  if (vtxSet !== viaVertex) fail(`entry ${i}: rV = (${c('rVx')}, ${c('rVy')}, ${c('rVz')})`);
  nMatched += c('matchedProngs'); nUnmatched += c('unmatchedProngs'); nDangling += c('danglerProngs');
  nProng3D += n3; sumScore += s;
  for (const e of c('matchedEff')) sumEff += e;
  for (const p of c('matchedPur')) sumPur += p;
}
const f3 = x => (Number.isFinite(x) ? x.toFixed(3) : 'n/a');
console.log(`${fileName} ${label}: ${entries} slices, ${nProng3D} 3-D prongs; visible particles matched ` +
            `${f3(nMatched / (nMatched + nUnmatched))}, mean matchedEff ${f3(sumEff / nMatched)}, mean matchedPur ` +
            `${f3(sumPur / nMatched)}, dangling prongs per slice ${f3(nDangling / entries)}, mean eventScore ${f3(sumScore / entries)}`);
if (perfect && nPerfect < minEntries / 2) fail(`only ${nPerfect} slices with a visible particle`);
if (failures) { console.error(`${failures} mismatch(es) in ${fileName}`); process.exit(1); }
