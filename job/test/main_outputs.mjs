// The main job's two files as JSROOT reads them: the event file's "Events" tree must hold a
// product branch for every road stage (under process "Main") and the histogram file the readout's
// keys. Usage: node main_outputs.mjs main_events.root main_hist.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const [eventFile, histFile] = process.argv.slice(2);

// Product branches are <friendly type>_<label>_<instance>_<process>: every stage's products and
// the truth associations (interaction to flux and generator record, particle to interaction) and
// the reconstruction's associations (lines and vertices to slices, prongs to vertices, showers to
// prongs), the knob weights and the two-view tracks.
const products = [
  'simb::MCTruths_generator__Main', 'simb::MCFluxs_generator__Main', 'simb::GTruths_generator__Main',
  'simb::MCTruthsimb::MCFluxvoidart::Assns_generator__Main', 'simb::MCTruthsimb::GTruthvoidart::Assns_generator__Main',
  'rwgt::GENIEReweightTables_genierw__Main', 'rwgt::GENIEReweightTablesimb::MCTruthvoidart::Assns_genierw__Main',
  'sim::Particles_geantgen__Main', 'sim::FLSHitLists_geantgen__Main',
  'sim::Particlesimb::MCTruthvoidart::Assns_geantgen__Main', 'sim::PhotonSignals_photrans__Main',
  'rawdata::RawDigits_daq__Main', 'rawdata::RawTriggers_daq__Main', 'rb::CellHits_calhit__Main',
  'rb::Clusters_slicer__Main',
  'rb::HoughResults_multihough__Main', 'rb::HoughResultrb::Clustervoidart::Assns_multihough__Main',
  'rb::Vertexs_elasticarmshs__Main', 'rb::Vertexrb::Clustervoidart::Assns_elasticarmshs__Main',
  'rb::Prongs_fuzzykvertex_Prong3D_Main', 'rb::Prongs_fuzzykvertex_Prong2D_Main',
  'rb::Prongrb::Vertexvoidart::Assns_fuzzykvertex_Prong3D_Main', 'rb::Prongrb::Vertexvoidart::Assns_fuzzykvertex_Prong2D_Main',
  'qwshower::QWShowers_recoqwshower__Main', 'qwshower::QWShowerrb::Prongvoidart::Assns_recoqwshower__Main',
  'rb::Tracks_kalmantrack__Main', 'rb::Trackrb::Clustervoidart::Assns_kalmantrack__Main',
];
const histKeys = ['planeCellPE', 'planeCellADC', 'fThresholds'];
let failures = 0;

const events = await openFile(eventFile);
const tree = await events.readObject('Events');
const branches = tree.fBranches.arr.map(b => b.fName);
for (const name of products)
  if (!branches.includes(name)) { console.error(`MISSING: branch "${name}" in ${eventFile}`); failures++; }
const hist = await openFile(histFile);
const keys = [];
const walk = async (dir, prefix) => {
  for (const k of dir.fKeys) {
    keys.push(prefix + k.fName);
    if (k.fClassName === 'TDirectoryFile' || k.fClassName === 'TDirectory')
      await walk(await dir.readDirectory(k.fName), `${prefix}${k.fName}/`);
  }
};
await walk(hist, '');
for (const name of histKeys)
  if (!keys.some(k => k.split('/').pop() === name)) { console.error(`MISSING: key "${name}" in ${histFile}`); failures++; }
console.log(`${branches.length} branches: ${branches.join(' ')}`);
console.log(`${keys.length} histogram keys: ${keys.join(' ')}`);
process.exit(failures ? 1 : 0);
