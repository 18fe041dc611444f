// Entry counts of histograms in a file: node expect_entries.mjs file.root dir/name=count ...
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const [fileName, ...wanted] = process.argv.slice(2);
const file = await openFile(fileName);
let failures = 0;
for (const w of wanted) {
   const [path, count] = w.split('=');
   const obj = await file.readObject(path).catch(() => null);
   const got = obj ? Number(obj.fEntries) : 'missing';
   if (got !== Number(count)) { console.error(`MISMATCH: ${path}: ${got} entries, expected ${count}`); failures++; }
}
if (failures) process.exit(1);
console.log(`${wanted.length} entry counts of ${fileName} as expected`);
