// The study-tree checks' reader: every entry of a tree as one object holding the named branches,
// typed arrays turned into plain arrays. JSROOT is taken from JSROOT_DIR, as the checks load it.
const { TSelector, treeProcess } = await import(`${process.env.JSROOT_DIR}/modules/tree.mjs`);

export async function readRows(tree, names) {
   const rows = [];
   const sel = new TSelector();
   for (const n of names) sel.addBranch(n, n);
   sel.Process = function() {
      const r = {};
      for (const n of names) { const v = this.tgtobj[n]; r[n] = ArrayBuffer.isView(v) ? Array.from(v) : v; }
      rows.push(r);
   };
   await treeProcess(tree, sel);
   return rows;
}
