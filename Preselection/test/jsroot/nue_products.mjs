// JSROOT, an independent reader, decodes the electron-neutrino selection's products in every
// event of the selection job's event file: the records with their fields (the sandbox's TVector3
// members, the rb::PID and rb::Cluster bases flattened into the derived records, the Michel
// clusters' parent Ptr) and the association and filter-list branches.
//   node nue_products.mjs nue_events.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const file = await openFile(process.argv[2]);
const tree = await file.readObject('Events');
const clusterBase = ['fView', 'fXCell', 'fYCell', 'fID', 'fNoiseCluster'];
const vector = v => v?._typename === 'TVector3' && ['fX', 'fY', 'fZ'].every(c => typeof v[c] === 'number');
const checks = [
  ['rb::PIDs_nuepresel__Main', 'rb::PID', ['fPdg', 'fVal'], o => o.fPdg === 12 && (o.fVal === 0 || o.fVal === 1)],
  ['presel::Vetos_cosmicveto__Main', 'presel::Veto',
   ['fNCell', 'fFwdDist', 'fBakDist', 'fRatio', 'fDirY', 'fAngle', 'fAngleVarOld', 'fAngleVar', 'fPassThru', 'fKeep'], null],
  ['nuesand::NueSandObjs_nuesandbox__Main', 'nuesand::NueSandObj', ['fInFid', 'fSliceMean', 'fMIPMin', 'fNPi0'],
   o => vector(o.fSliceMean) && vector(o.fMIPMin)],
  ['rb::Tracks_nuesandbox__Main', 'rb::Track', clusterBase, null],
  ['me::MichelEClusters_michelefilter__Main', 'me::MichelECluster', [...clusterBase, 'fParentTrack'],
   o => o.fParentTrack?._typename === 'art::Ptr<rb::Track>' && 'fKey' in o.fParentTrack],
  ['me::MichelEClusters_discreteme__Main', 'me::MichelECluster', [...clusterBase, 'fParentTrack'],
   o => o.fParentTrack?._typename === 'art::Ptr<rb::Track>'],
  ['me::SliceMEFClusters_slicemef__Main', 'me::SliceMEFCluster', [...clusterBase, 'fDistToSlc', 'fDeltaT', 'fNSlcMatches'], null],
  ['rvp::RVPs_rvp__Main', 'rvp::RVP', ['fPdg', 'fVal', 'fNCells', 'fRecoE', 'fLongTr', 'fEIso3Sig', 'fRVP12'],
   o => o.fPdg === 12 && o.fVal >= -1 && o.fVal <= 1],
];
let failures = 0, objects = 0;
const fail = m => { console.error(`MISMATCH: ${m}`); ++failures; };
for (const [branch, type, fields, valid] of checks) {
  const sel = new TSelector();
  sel.addBranch(branch, 'w');
  let entries = 0, decoded = 0;
  sel.Process = function() {
    ++entries;
    const w = this.tgtobj.w;
    if (!w?.present) return fail(`${branch}: entry ${entries - 1} not present`);
    for (const o of w.obj) {
      ++objects, ++decoded;
      if (o._typename !== type) fail(`${branch}: element of type ${o._typename}`);
      for (const f of fields) if (!(f in o)) fail(`${branch}: element without ${f}`);
      if (valid && !valid(o)) fail(`${branch}: element ${JSON.stringify(o, (k, v) => typeof v === 'bigint' ? Number(v) : v).slice(0, 200)}`);
    }
  };
  try { await treeProcess(tree, sel); } catch (e) { fail(`${branch}: ${e}`); }
  if (entries !== Number(tree.fEntries)) fail(`${branch}: ${entries} of ${tree.fEntries} entries read`);
  if (decoded === 0 && !branch.startsWith('me::')) fail(`${branch}: no element in any event`);
}
for (const b of ['rb::Clusterrb::FilterList_nuepresel__Main', 'rb::Clusterrb::FilterList_cosmicveto__Main',
                 'rb::PIDrb::Clustervoidart::Assns_nuepresel__Main', 'presel::Vetorb::Clustervoidart::Assns_cosmicveto__Main',
                 'nuesand::NueSandObjrb::Clustervoidart::Assns_nuesandbox__Main', 'rb::Trackrb::Clustervoidart::Assns_nuesandbox__Main',
                 'me::MichelEClusterrb::Trackvoidart::Assns_michelefilter__Main', 'me::SliceMEFClusterrb::Clustervoidart::Assns_slicemef__Main',
                 'rvp::RVPrb::Clustervoidart::Assns_rvp__Main']) {
  if (!tree.fBranches.arr.some(x => x.fName === b)) fail(`branch ${b} missing`);
}
if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
console.log(`jsroot decoded ${objects} records of the selection in ${tree.fEntries} events`);
