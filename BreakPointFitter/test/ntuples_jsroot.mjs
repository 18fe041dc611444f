// Independent read of the break-point fit's ntuples with JSROOT: `node ntuples_jsroot.mjs file.root`.
// Every ntuple of the module directory "bp" must carry its leaves in order and at least one row.
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);

const expected = {
  hits0: 'run:evt:trk:v:x:y:z:sx:sy:sz',
  hits1: 'run:evt:trk:v:x:y:z:sx:sy:sz',
  scat: 'run:evt:trk:s:sigalpha',
  fit1: 'run:evt:trk:x:y:z',
  resid: 'run:evt:trk:m:sig:fit:w',
  trks: 'run:evt:slice:trk:nhitx:nhity:x0:y0:z0:x1:y1:z1:l:p:theta:phi:chi2xh:chi2xa:chi2yh:chi2ya',
  except: 'run:subrun:evt:slice:prong:flag:value',
};
const file = await openFile(process.argv[2]);
let failures = 0;
for (const [name, leaves] of Object.entries(expected)) {
  const tree = await file.readObject(`bp/${name};1`);
  if (!tree) { console.error(`MISSING: bp/${name}`); failures++; continue; }
  const got = tree.fBranches.arr.map(b => b.fName).join(':');
  if (got !== leaves) { console.error(`LEAVES of ${name}: ${got}`); failures++; }
  if (!(Number(tree.fEntries) > 0)) { console.error(`EMPTY: ${name}`); failures++; }
}
if (failures) process.exit(1);
console.log('ntuples OK');
