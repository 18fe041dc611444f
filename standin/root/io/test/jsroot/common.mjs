// The start of every JSROOT check: loads the jsroot package that JSROOT_DIR names and counts
// mismatches.
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
export const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
export const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

let failures = 0;
/** Records a mismatch (printed at once) unless `ok`. */
export const check = (ok, what) => { if (!ok) { console.error(`MISMATCH: ${what}`); failures++; } };
/** Ends the check: exit status 1 after any mismatch, else prints `done`. */
export function finish(done) {
  if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
  console.log(done);
}
