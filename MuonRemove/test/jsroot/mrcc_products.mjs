// JSROOT, an independent reader, decodes the quasi-elastic, sandbox and muon-removed parent
// records of the muon-removal job's event file, with their fields in stored order.
//   node mrcc_products.mjs muon_removal.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const file = await openFile(process.argv[2]);
const tree = await file.readObject('Events');
const checks = [
  ['qeef::QePIds_qefinder__MuonRemoval', 'qeef::QePId', ['fPdg', 'fVal', 'fMode', 'fNtrk', 'fOffTrkE', 'fEdiff', 'fEdiffZ', 'fDedx']],
  ['numusand::NumuSandObjs_numusandbox__MuonRemoval', 'numusand::NumuSandObj',
   ['fPiMuDecay', 'fVtxDst', 'fMuDst', 'fMissE', 'fMissE2', 'fXmin2', 'fYmin2', 'fZmin2', 'fXmax2', 'fYmax2', 'fZmax2',
    'fXmint', 'fYmint', 'fZmint', 'fXmaxt', 'fYmaxt', 'fZmaxt']],
  ['murem::MRCCParents_mrccparent__MuonRemoval', 'murem::MRCCParent', ['fParentIdx', 'fParentEff', 'fParentPur']],
  ['murem::MRCCParents_mrcctruthparent__MuonRemoval', 'murem::MRCCParent', ['fParentIdx', 'fParentEff', 'fParentPur']],
];
let failures = 0, objects = 0;
const fail = m => { console.error(`MISMATCH: ${m}`); ++failures; };
for (const [branch, type, fields] of checks) {
  const sel = new TSelector();
  sel.addBranch(branch, 'w');
  let entries = 0;
  sel.Process = function() {
    ++entries;
    const w = this.tgtobj.w;
    if (!w?.present) return fail(`${branch}: entry ${entries - 1} not present`);
    for (const o of w.obj) {
      ++objects;
      if (o._typename !== type) fail(`${branch}: element of type ${o._typename}`);
      const keys = Object.keys(o).filter(k => k !== '_typename');
      if (JSON.stringify(keys) !== JSON.stringify(fields)) fail(`${branch}: fields ${keys}`);
      if (type === 'qeef::QePId' && o.fPdg !== 14) fail(`${branch}: code ${o.fPdg}`);
      if (type === 'murem::MRCCParent' && o.fParentIdx >= 0 && !(o.fParentPur >= 0 && o.fParentPur <= 1))
        fail(`${branch}: purity ${o.fParentPur}`);
    }
  };
  try { await treeProcess(tree, sel); } catch (e) { fail(`${branch}: ${e}`); }
  if (entries !== Number(tree.fEntries)) fail(`${branch}: ${entries} of ${tree.fEntries} entries read`);
}
for (const a of ['qeef::QePIdrb::Clustervoidart::Assns_qefinder__MuonRemoval',
                 'numusand::NumuSandObjrb::Clustervoidart::Assns_numusandbox__MuonRemoval',
                 'murem::MRCCParentrb::Clustervoidart::Assns_mrccparent__MuonRemoval']) {
  if (!tree.fBranches.arr.some(b => b.fName === a)) fail(`association branch ${a} missing`);
}
if (objects === 0) fail('no records decoded');
if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
console.log(`jsroot decoded ${objects} records in ${tree.fEntries} events`);
