// Drives the served display in headless Chromium, as a person would: the page over the three
// fixture events, screenshots of every window (kept in the work directory), pixels against the
// scene dump, the header, navigation, the slice bar, the projections' mouse and keys, the other
// windows and Quit. With an event file of the default job instead: the projections show the
// spill's hits and its interactions' hits and tracks, in the dump and on the screen. Every wait is
// bounded (10 s; 60 s for the job to start).
// Usage: node check_browser.mjs <art> <config> <workdir> [events.root]   (PLAYWRIGHT_DIR, CHROMIUM set by ctest)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const { chromium } = await import(`${process.env.PLAYWRIGHT_DIR}/index.mjs`);
const [art, config, work, events] = process.argv.slice(2);
fs.mkdirSync(work, { recursive: true });
const address = path.join(work, 'evd_address.txt');
fs.rmSync(address, { force: true });

const job = spawn(art, ['-c', config, ...(events ? ['-s', events] : [])], { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
let jobLog = '';
job.stdout.on('data', d => { jobLog += d; });
job.stderr.on('data', d => { jobLog += d; });
const jobExit = new Promise(resolve => job.on('exit', code => resolve(code)));

let browser;
let failures = 0;
const check = (ok, msg) => { if (!ok) { console.error(`FAIL: ${msg}`); failures++; } };
async function abort(msg) {
  console.error(jobLog.slice(-4000));
  console.error(`FAIL: ${msg}`);
  job.kill();
  if (browser) await browser.close();
  process.exit(1);
}
const sleep = ms => new Promise(r => setTimeout(r, ms));
async function until(what, test, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try { const v = await test(); if (v) return v; } catch (e) { /* not yet */ }
    await sleep(100);
  }
  await abort(`timed out waiting for ${what}`);
}

await until('the address file', () => fs.existsSync(address) && fs.readFileSync(address, 'utf8').trim(), 60000);
const url = fs.readFileSync(address, 'utf8').trim();

browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                  args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'] });
const page = await browser.newPage({ viewport: { width: 1320, height: 980 }, deviceScaleFactor: 1 });
page.setDefaultTimeout(10000);
// What a person would see in the browser's console: any error fails the test.
const consoleErrors = [];
page.on('console', m => { if (m.type() === 'error') consoleErrors.push(`${m.text()} (${m.location().url || ''})`); });
page.on('pageerror', e => consoleErrors.push(String(e)));

const loadStart = Date.now();
await page.goto(url);
await page.waitForSelector('#window svg');
console.log(`page load: ${Date.now() - loadStart} ms (to the first window's drawing)`);

// ---- helpers -------------------------------------------------------------------------------
const scene = type => page.evaluate(async t => {
  const token = new URLSearchParams(location.search).get('t');
  return (await fetch(`/w/${t}/scene.json?t=${token}`)).json();
}, type);
const where = () => page.textContent('#where');
const flatPads = (pad, out = []) => { out.push(pad); for (const p of pad.pads) flatPads(p, out); return out; };
const padNamed = (sc, name) => flatPads(sc).find(p => p.name === name);
const svgOrigin = () => page.evaluate(() => {
  const r = document.querySelector('#window svg').getBoundingClientRect();
  return [r.left, r.top];
});
const hexRGB = hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
const near = (a, b, tol = 12) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

// The screenshot's pixels at page points, decoded by the browser itself. Shapes are drawn with
// crisp edges for the comparison, so a one-pixel line shows its own colour rather than a blend
// with what lies beside it.
async function shoot(name, points) {
  await page.addStyleTag({ content: '#window svg * { shape-rendering: crispEdges; }' });
  const png = await page.screenshot({ path: path.join(work, `${name}.png`) });
  return page.evaluate(async ([data, pts]) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    return pts.map(([x, y]) => { const i = 4 * (Math.round(y) * c.width + Math.round(x)); return [px[i], px[i + 1], px[i + 2]]; });
  }, [png.toString('base64'), points]);
}

// Sample points of what a scene draws that nothing drawn later can cover:
//  - solid boxes of at least 4 px: points of the box's interior grid (quarters, 2 px inside its
//    edges), each to show the fill colour (the box counts when most of its points do);
//  - outline segments of at least 6 px: the segment's midpoint, where the best pixel of its 3x3
//    neighbourhood must show the line colour (lines are anti-aliased over a pixel or two).
// A point counts only outside every later primitive's pixel extent (boxes exact, lines 3 px
// wider, texts 40 px about their anchor), 3 px inside the pad's frame and outside the sub-pads
// drawn over its pad.
function sceneSamples(sc) {
  const samples = [];
  const visit = pad => {
    const later = [];
    // Drawing is clipped to the frame, whose box and axes the frame histogram draws on top.
    const [fl, ft, fr, fb] = pad.framepixels;
    const covered = (x, y) => x < fl + 3 || x > fr - 3 || y < ft + 3 || y > fb - 3 ||
      later.some(([a, b, c, d]) => x >= a && x <= b && y >= c && y <= d) ||
      pad.pads.some(s => x >= s.pixels[0] && x <= s.pixels[0] + s.pixels[2] &&
                         y >= s.pixels[1] && y <= s.pixels[1] + s.pixels[3]);
    const prims = pad.primitives;
    for (let i = prims.length - 1; i >= 0; i--) {
      const q = prims[i];
      const xs = q.pixels.map(p => p[0]), ys = q.pixels.map(p => p[1]);
      if (q.type === 'TBox' && q.fill && q.fill.style === 1001) {
        const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
        // Over a histogram's frame the histogram's own bars and error marks (painted by the
        // frame, not listed) run through the bins' centres: sample beside them, wider bins only.
        const histo = pad.axes !== null;
        if (x1 - x0 >= (histo ? 8 : 4) && y1 - y0 >= 4) {
          const pts = [];
          for (const fx of histo ? [0.25, 0.75] : [0.25, 0.5, 0.75]) for (const fy of [0.25, 0.5, 0.75]) {
            const x = Math.min(Math.max(x0 + fx * (x1 - x0), x0 + 2), x1 - 2);
            const y = Math.min(Math.max(y0 + fy * (y1 - y0), y0 + 2), y1 - 2);
            if (!covered(x, y)) pts.push([x, y]);
          }
          if (pts.length) samples.push({ kind: 'box', rgb: hexRGB(q.fill.rgb), pts });
        }
      }
      if ((q.type === 'TLine' || q.type === 'TPolyLine') && q.line && q.line.style === 1 && q.line.width >= 1) {
        for (let k = 0; k + 1 < q.pixels.length; k++) {
          const [[x1, y1], [x2, y2]] = [q.pixels[k], q.pixels[k + 1]];
          if (Math.hypot(x2 - x1, y2 - y1) < 6) continue;
          const [mx, my] = [(x1 + x2) / 2, (y1 + y2) / 2];
          if (covered(mx, my)) continue;
          const pts = [];
          for (const dx of [-1, 0, 1]) for (const dy of [-1, 0, 1]) pts.push([mx + dx, my + dy]);
          samples.push({ kind: 'line', rgb: hexRGB(q.line.rgb), pts });
        }
      }
      // Texts extend from their anchor; boxes are exact rectangles; lines have width.
      const m = q.type === 'TText' || q.type === 'TLatex' ? 40 : q.type === 'TBox' ? 1 : 3;
      later.push([Math.min(...xs) - m, Math.max(...xs) + m, Math.min(...ys) - m, Math.max(...ys) + m]);
    }
    for (const s of pad.pads) visit(s);
  };
  visit(sc);
  return samples;
}

// Every sampled box and segment shows its dumped colour.
let compared = 0;  // over all windows
async function checkPixels(type, name) {
  const sc = await scene(type);
  const samples = sceneSamples(sc);
  const [ox, oy] = await svgOrigin();
  const flat = samples.flatMap(s => s.pts.map(([x, y]) => [x + ox, y + oy]));
  const got = await shoot(name, flat);
  let k = 0, bad = 0;
  for (const s of samples) {
    const px = got.slice(k, k + s.pts.length);
    k += s.pts.length;
    const ok = s.kind === 'box' ? 2 * px.filter(p => near(p, s.rgb)).length > px.length : px.some(p => near(p, s.rgb));
    if (!ok) {
      bad++;
      if (bad <= 5) console.error(`${name}: ${s.kind} of ${s.rgb} at ${s.pts[0].map(v => v.toFixed(1))} shows ${JSON.stringify(px)}`);
    }
  }
  const boxes = samples.filter(s => s.kind === 'box').length;
  console.log(`${name}: ${boxes} boxes and ${samples.length - boxes} segments compared with the dump, ${bad} off`);
  check(samples.length > 0, `${name}: nothing to compare`);
  compared += samples.length;
  check(bad === 0, `${name}: ${bad} of ${samples.length} primitives not in their dumped colour`);
  return sc;
}

const headerTexts = () => page.evaluate(() =>
  [...document.querySelectorAll('#window svg text')].map(t => t.textContent));
const showWindow = async type => {
  await page.selectOption('#windows', String(type));
  await until(`window ${type}`, async () => page.evaluate(t => {
    const opt = document.querySelector('#windows').value;
    return opt === String(t) && document.querySelector('#window svg');
  }, type));
  await sleep(200);
};

// Every text of the window's drawing lies inside its pad as the browser lays it out (a title or
// a label past the pad's edge is cut off, by the canvas or the pad beside it), and the numbers of
// a pad's axes do not run into each other.
async function checkLegible(name) {
  const bad = await page.evaluate(() => {
    const svg = document.querySelector('#window svg');
    const o = svg.getBoundingClientRect();
    const out = [];
    const byPad = new Map();
    for (const t of svg.querySelectorAll('text')) {
      if (!t.textContent.trim()) continue;
      const g = t.closest('g[data-box]');
      if (!g) continue;
      const [x, y, w, h] = g.dataset.box.split(' ').map(Number);
      // The glyphs' box: the layout box less the font's leading above the capitals and the part
      // of its descent below the parentheses.
      const r = t.getBoundingClientRect(), size = parseFloat(getComputedStyle(t).fontSize);
      // (For a title turned by -90 degrees the capitals' side is the left.)
      const [lead, descent] = [0.15 * size, 0.05 * size];
      const box = t.getAttribute('transform')?.includes('rotate(-90)')
        ? [r.left - o.left + lead, r.top - o.top, r.right - o.left - descent, r.bottom - o.top]
        : [r.left - o.left, r.top - o.top + lead, r.right - o.left, r.bottom - o.top - descent];
      // A subscript or an axis title's descenders may reach a little past the pad (the sizes and
      // margins the windows have leave no more room), never past the canvas.
      const slack = Math.max(1, 0.25 * size);
      const [cw, ch] = [o.width, o.height];
      if (box[0] < x - slack || box[1] < y - slack || box[2] > x + w + slack || box[3] > y + h + slack ||
          box[0] < -1 || box[1] < -1 || box[2] > cw + 1 || box[3] > ch + 1)
        out.push(`"${t.textContent}" of ${g.id} at ${box.map(v => v.toFixed(0))} outside ${[x, y, x + w, y + h].map(v => v.toFixed(0))}`);
      // A text in a clipped group shows only inside the clip (a label beside the frame clipped
      // to the frame is not seen at all).
      const clipped = t.closest('g[clip-path]');
      const clip = clipped && svg.querySelector(clipped.getAttribute('clip-path').replace(/^url\((.*)\)$/, '$1') + ' path');
      if (clip) {
        const c = clip.getBBox();
        if (box[0] < c.x - slack || box[1] < c.y - slack || box[2] > c.x + c.width + slack || box[3] > c.y + c.height + slack)
          out.push(`"${t.textContent}" of ${g.id} at ${box.map(v => v.toFixed(0))} cut by its clip ` +
                   `${[c.x, c.y, c.x + c.width, c.y + c.height].map(v => v.toFixed(0))}`);
      }
      if (/^-?[0-9.e+]+$/.test(t.textContent.trim())) {
        if (!byPad.has(g)) byPad.set(g, []);
        byPad.get(g).push([t.textContent, box]);
      }
    }
    for (const [g, labels] of byPad)
      for (let i = 0; i < labels.length; i++)
        for (let j = i + 1; j < labels.length; j++) {
          const [a, b] = [labels[i][1], labels[j][1]];
          // The same number painted twice in one place (a frame drawn again with "same") is one label.
          if (labels[i][0] === labels[j][0] && a.every((v, k) => Math.abs(v - b[k]) < 1)) continue;
          // Digits stand on the baseline: the lower half of the box above the descent holds them.
          const ox = Math.min(a[2], b[2]) - Math.max(a[0], b[0]), oy = Math.min(a[3], b[3]) - Math.max(a[1], b[1]);
          if (ox > 2 && oy > 0.35 * Math.min(a[3] - a[1], b[3] - b[1]))
            out.push(`labels "${labels[i][0]}" and "${labels[j][0]}" of ${g.id} overlap`);
        }
    return out;
  });
  for (const b of bad.slice(0, 60)) console.error(`${name}: ${b}`);
  check(bad.length === 0, `${name}: ${bad.length} texts cut off or overlapping`);
  console.log(`${name}: texts inside their pads, axis numbers apart (${bad.length} faults)`);
}

// The 3-D window frames the loaded detector: the corners of its box project into the pad (a
// tenth of the pad's size beyond its edges for the perspective's near corner), and its outline,
// white and light grey, shows against the viewer's background.
async function check3D(name) {
  const sc = await scene(2);
  const pad = flatPads(sc).find(p => p.view);
  const outline = pad.primitives.filter(q => q.type === 'TPolyLine3D' && q.line.width === 2).slice(0, 5);
  const [x, y, w, h] = pad.pixels;
  const corners = outline.flatMap(q => q.pixels);
  const off = corners.filter(([px, py]) => px < x - 0.1 * w || px > x + 1.1 * w || py < y - 0.1 * h || py > y + 1.1 * h);
  const xs = corners.map(p => p[0]), ys = corners.map(p => p[1]);
  console.log(`${name}: detector box over ${(Math.max(...xs) - Math.min(...xs)).toFixed(0)} x ` +
              `${(Math.max(...ys) - Math.min(...ys)).toFixed(0)} px of a ${w} x ${h} pad`);
  check(outline.length === 5 && off.length === 0, `${name}: ${off.length} of ${corners.length} box corners outside the pad`);
  check(Math.max(...xs) - Math.min(...xs) > 0.4 * w, `${name}: the detector box fills less than 40 % of the pad's width`);
  const [ox, oy] = await svgOrigin();
  const mids = [], want = [];
  for (const q of outline)
    for (let k = 0; k + 1 < q.pixels.length; k++) {
      const [[x1, y1], [x2, y2]] = [q.pixels[k], q.pixels[k + 1]];
      const [mx, my] = [(x1 + x2) / 2, (y1 + y2) / 2];
      if (Math.hypot(x2 - x1, y2 - y1) < 20 || mx < x + 3 || mx > x + w - 3 || my < y + 3 || my > y + h - 3) continue;
      for (const dx of [-1, 0, 1]) for (const dy of [-1, 0, 1]) mids.push([mx + ox + dx, my + oy + dy]);
      want.push(hexRGB(q.line.rgb));
    }
  const got = await shoot(name, [...mids, [x + ox + 2, y + oy + 2]]);
  const background = got[got.length - 1];
  const shown = want.filter((rgb, i) => got.slice(9 * i, 9 * i + 9).some(p => near(p, rgb))).length;
  const contrast = Math.min(...want.map(rgb => Math.max(...rgb.map((v, c) => Math.abs(v - background[c])))));
  // Grid lines, digits and towers drawn later cross some edges where they are sampled.
  check(want.length >= 4 && 2 * shown >= want.length, `${name}: ${shown} of ${want.length} box edges in their colours`);
  check(contrast > 100, `${name}: the box's colours differ by only ${contrast} from the background ${background}`);
}

// The truth-particle list, opened from the page's menu, is shown at once, its table in sight,
// and each filled row's cells are white text on the particle's colour.
async function checkTruthList(name) {
  await page.selectOption('#open', 'name:MC Particle List Viewer');
  await until('the particle list', async () => page.evaluate(() =>
    document.querySelector('#windows').selectedOptions[0]?.textContent === 'MC Particle List Viewer' &&
    document.querySelector('#window').textContent.includes('Momentum (GeV/c)')));
  const rows = await page.evaluate(() => {
    const button = [...document.querySelectorAll('#window button')].find(b => b.textContent === 'Momentum (GeV/c)');
    const cells = [...document.querySelectorAll('#window span.gl')].filter(s => /^-?[0-9]/.test(s.textContent.trim()));
    return { top: button.getBoundingClientRect().top, height: innerHeight,
             cells: cells.map(s => [getComputedStyle(s).color, getComputedStyle(s).backgroundColor]) };
  });
  await page.screenshot({ path: path.join(work, `${name}.png`) });
  const rgb = c => (c.match(/[0-9.]+/g) || []).map(Number);
  const readable = rows.cells.filter(([fg, bg]) => {
    const [f, b] = [rgb(fg), rgb(bg)];
    return b.length >= 3 && (b.length < 4 || b[3] > 0) && Math.max(...f.slice(0, 3).map((v, c) => Math.abs(v - b[c]))) > 100;
  }).length;
  console.log(`${name}: table at ${rows.top.toFixed(0)} px of ${rows.height}, ${readable} of ${rows.cells.length} cells readable`);
  check(rows.top < rows.height, `${name}: the table starts below the page's view (${rows.top} px)`);
  check(rows.cells.length >= 7 && readable === rows.cells.length, `${name}: ${readable} of ${rows.cells.length} cells readable`);
  await showWindow(0);
}

// ---- an event of the default job ------------------------------------------------------------
// The whole detector is in the frame, with every hit of the spill and the interactions' tracks;
// a rubber band onto the biggest interaction then shows its hits a few pixels wide each, in
// their colours where the slice outline and the tracks drawn over them leave them visible.
const insidePolygon = ([x, y], pts) => {
  let inside = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const [xi, yi] = pts[i], [xj, yj] = pts[j];
    if ((yi > y) !== (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
};
const boxCentre = (q, key = 'user') => [(q[key][0][0] + q[key][1][0]) / 2, (q[key][0][1] + q[key][1][1]) / 2];
// Whether a marker's drawing covers a pixel: its strokes (1 px wide) for the crosses of styles 2,
// 3 and 5, its square otherwise (ROOT's size 1 is 8 px across); a pixel more for the sampled
// point's rounding to the pixel grid.
function markerCovers(q) {
  const r = 4 * q.marker.size, style = q.marker.style;
  const strokes = [];
  if (style === 2 || style === 3) strokes.push([-r, 0, r, 0], [0, -r, 0, r]);
  if (style === 5 || style === 3) { const d = style === 3 ? 0.7 * r : r; strokes.push([-d, -d, d, d], [-d, d, d, -d]); }
  const toSegment = (x, y, [x1, y1, x2, y2]) => {
    const [dx, dy] = [x2 - x1, y2 - y1];
    const f = Math.min(Math.max(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0), 1);
    return Math.hypot(x - x1 - f * dx, y - y1 - f * dy);
  };
  return ([x, y]) => q.pixels.some(([mx, my]) => strokes.length
    ? strokes.some(sg => toSegment(x - mx, y - my, sg) <= 1.5)
    : Math.abs(x - mx) <= r + 1 && Math.abs(y - my) <= r + 1);
}
// Hits (solid boxes), slice and track outlines (hatched hulls) and track lines (dashed) of a view.
// Each track line carries what tells whether the markers drawn after it (the vertices' crosses,
// drawn over the tracks) cover a pixel.
function projection(sc, name) {
  const pad = padNamed(sc, name);
  const [zlo, zhi] = pad.axes.x, [wlo, whi] = pad.axes.y;
  const visible = ([z, w]) => z >= zlo && z <= zhi && w >= wlo && w <= whi;
  const hits = pad.primitives.filter(q => q.type === 'TBox' && q.fill && q.fill.style === 1001);
  const hulls = pad.primitives.filter(q => q.type === 'TPolyLine' && q.fill && q.fill.style === 3003);
  const markersAfter = i => {
    const covers = pad.primitives.slice(i + 1).filter(q => q.type === 'TMarker' || q.type === 'TPolyMarker').map(markerCovers);
    return p => covers.some(c => c(p));
  };
  const tracks = pad.primitives.flatMap((q, i) => q.type === 'TPolyLine' && q.line && q.line.style === 2 && q.line.width === 2
    ? [{ ...q, markedOver: markersAfter(i) }] : []);
  return { pad, visible, hits, hulls, tracks };
}
// Screen pixels of hits (some pixel about the centre in the hit's colour) and of dashed track
// lines (a tenth of the points along them that no later marker covers): [shown, of] per kind;
// a track every point of which lies under later markers (a few cm at a vertex, seen over the
// whole detector) is not judged but counted in markedOver.
async function onScreen(shotName, hits, tracks) {
  const [ox, oy] = await svgOrigin();
  const points = [], expect = [];
  for (const q of hits) {
    const [x, y] = boxCentre(q, 'pixels');
    for (const dx of [-1, 0, 1]) for (const dy of [-1, 0, 1]) points.push([x + ox + dx, y + oy + dy]);
    expect.push({ kind: 'hit', rgb: hexRGB(q.fill.rgb), n: 9 });
  }
  let markedOver = 0;
  for (const t of tracks) {
    let n = 0;
    for (let k = 0; k + 1 < t.pixels.length; k++) {
      const [[x1, y1], [x2, y2]] = [t.pixels[k], t.pixels[k + 1]];
      const steps = Math.max(1, Math.floor(Math.hypot(x2 - x1, y2 - y1) / 2));
      for (let i = 0; i < steps; i++) {
        const p = [x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps];
        if (!t.markedOver(p)) { points.push([p[0] + ox, p[1] + oy]); n++; }
      }
    }
    if (n) expect.push({ kind: 'track', rgb: hexRGB(t.line.rgb), n });
    else markedOver++;
  }
  const got = await shoot(shotName, points);
  const out = { hit: [0, 0], track: [0, 0], markedOver };
  let k = 0;
  for (const e of expect) {
    const px = got.slice(k, k + e.n);
    k += e.n;
    const ok = e.kind === 'hit' ? px.some(p => near(p, e.rgb)) : px.filter(p => near(p, e.rgb)).length >= 0.1 * e.n;
    out[e.kind][0] += ok ? 1 : 0;
    out[e.kind][1] += 1;
  }
  return out;
}
async function checkDefaultJobEvent() {
  await until('the first event', async () => / event \d+$/.test(await where()));
  let sc = await scene(0);
  const views = ['fXView', 'fYView'];
  let biggest = null;
  for (const name of views) {
    const v = projection(sc, name);
    const [zlo, zhi] = v.pad.axes.x;
    const outside = v.hits.filter(q => !v.visible(boxCentre(q))).length;
    console.log(`${name}: frame z ${zlo.toFixed(0)} .. ${zhi.toFixed(0)} cm, ${v.hits.length} hits (${outside} outside the frame), ` +
                `${v.hulls.length} slice and track outlines, ${v.tracks.length} tracks`);
    check(v.hits.length >= 100, `${name}: only ${v.hits.length} hits drawn`);
    check(outside === 0, `${name}: ${outside} of ${v.hits.length} hits outside the frame`);
    check(zhi - zlo > 1000, `${name}: the frame spans only ${zhi - zlo} cm of z`);
    check(v.tracks.length >= 1 && v.tracks.every(t => t.user.every(v.visible)), `${name}: tracks drawn inside the frame`);
    for (const h of v.hulls) {
      const inside = v.hits.filter(q => insidePolygon(boxCentre(q), h.user));
      if (name === 'fXView' && (!biggest || inside.length > biggest.length)) biggest = inside;
    }
  }
  const whole = await onScreen('projections-main-job', [], views.flatMap(n => projection(sc, n).tracks));
  console.log(`whole detector on the screen: ${whole.track[0]} of ${whole.track[1]} tracks in their colours` +
              ` (${whole.markedOver} more wholly under vertex markers)`);
  check(whole.track[1] > 0 && whole.track[0] === whole.track[1], `${whole.track[0]} of ${whole.track[1]} tracks on the screen`);
  check(whole.markedOver < whole.track[1], `${whole.markedOver} tracks wholly under vertex markers, ${whole.track[1]} judged`);

  // A rubber band on each view over the biggest interaction's z extent (and its transverse
  // extent in that view), 40 % wider on every side.
  check(biggest && biggest.length >= 10, `the biggest interaction has ${biggest ? biggest.length : 0} hits in xz`);
  const zs = biggest.map(q => boxCentre(q)[0]);
  const [z0, z1] = [Math.min(...zs), Math.max(...zs)];
  const zpad = Math.max(0.4 * (z1 - z0), 50);
  for (const name of ['fYView', 'fXView']) {
    const v = projection(sc, name);
    const mine = v.hits.filter(q => { const [z] = boxCentre(q); return z >= z0 && z <= z1 && v.hulls.some(h => insidePolygon(boxCentre(q), h.user)); });
    const ws = mine.map(q => boxCentre(q)[1]);
    const [w0, w1] = ws.length ? [Math.min(...ws), Math.max(...ws)] : [-100, 100];
    const wpad = Math.max(0.4 * (w1 - w0), 50);
    const [ox, oy] = await svgOrigin();
    const [l, t, r, b] = v.pad.framepixels, [zlo, zhi] = v.pad.axes.x, [wlo, whi] = v.pad.axes.y;
    const at = (z, w) => [ox + l + (z - zlo) / (zhi - zlo) * (r - l), oy + t + (whi - w) / (whi - wlo) * (b - t)];
    const [ax, ay] = at(Math.max(z0 - zpad, zlo), Math.min(w1 + wpad, whi));
    const [bx, by] = at(Math.min(z1 + zpad, zhi), Math.max(w0 - wpad, wlo));
    const before = JSON.stringify(v.pad.axes);
    await page.mouse.move(ax, ay);
    await page.mouse.down();
    await page.mouse.move((ax + bx) / 2, (ay + by) / 2, { steps: 3 });
    await page.mouse.move(bx, by, { steps: 3 });
    await page.mouse.up();
    await until(`the band on ${name}`, async () => JSON.stringify(padNamed(await scene(0), name).axes) !== before);
    sc = await scene(0);
  }
  const zoomedHits = [], zoomedTracks = [];
  for (const name of views) {
    const v = projection(sc, name);
    const mine = v.hits.filter(q => v.visible(boxCentre(q)) && v.hulls.some(h => insidePolygon(boxCentre(q), h.user)));
    const wide = mine.filter(q => Math.abs(q.pixels[1][0] - q.pixels[0][0]) >= 3);
    console.log(`${name} zoomed: z ${v.pad.axes.x.map(x => x.toFixed(0)).join(' .. ')} cm, ${mine.length} interaction hits ` +
                `(${wide.length} at least 3 px wide), ${v.tracks.filter(t => t.user.some(v.visible)).length} tracks`);
    check(mine.length >= 10 && wide.length === mine.length, `${name}: ${wide.length} of ${mine.length} interaction hits 3 px wide or more`);
    zoomedHits.push(...mine);
    zoomedTracks.push(...v.tracks.filter(t => t.user.every(v.visible)));
  }
  const zoomed = await onScreen('projections-main-job-zoomed', zoomedHits, zoomedTracks);
  console.log(`interaction on the screen: ${zoomed.hit[0]} of ${zoomed.hit[1]} hits and ${zoomed.track[0]} of ` +
              `${zoomed.track[1]} tracks in their colours (${zoomed.markedOver} more wholly under vertex markers)`);
  // A muon's hits lie under its track's line and outline, drawn over them: half must show.
  check(zoomed.hit[1] > 0 && zoomed.hit[0] >= 0.5 * zoomed.hit[1], `${zoomed.hit[0]} of ${zoomed.hit[1]} interaction hits on the screen`);
  check(zoomed.track[1] > 0 && zoomed.track[0] === zoomed.track[1],
        `${zoomed.track[0]} of ${zoomed.track[1]} tracks in the zoomed view on the screen`);
}

if (events) {
  await until('the first event', async () => / event \d+$/.test(await where()));
  await checkLegible('projections-main-job');
  await checkDefaultJobEvent();
  for (const [type, name] of [[1, 'hardware-main-job'], [2, 'display3d-main-job'], [3, 'plots-main-job']]) {
    await showWindow(type);
    await checkLegible(name);
  }
  await showWindow(2);
  await check3D('display3d-main-job');
  await checkTruthList('truth-list-main-job');
  await quit('next');
}

// ---- the projections window, event 1 ---------------------------------------------------------
await until('event 1', async () => (await where()).endsWith('event 1'));
const sc1 = await checkPixels(0, 'projections');
await checkLegible('projections');
let texts = await headerTexts();
check(texts.includes('Run:   1 / 1'), `header run line: ${texts.filter(t => t.startsWith('Run')).join('|')}`);
check(texts.some(t => t.startsWith('Event: 1 / ')), 'header event line of event 1');
const hits1 = JSON.stringify(padNamed(sc1, 'fXView').primitives.filter(q => q.type === 'TBox').map(q => q.user));

// Navigation by the page's buttons.
await page.click('#next');
// The page updates its status line before it fetches the window again: wait for the header.
const headerShows = n => until(`the header of event ${n}`, async () =>
  (await where()).endsWith(`event ${n}`) && (await headerTexts()).some(t => t.startsWith(`Event: ${n} / `)));
await headerShows(2);
const hits2 = JSON.stringify(padNamed(await scene(0), 'fXView').primitives.filter(q => q.type === 'TBox').map(q => q.user));
check(hits2 !== hits1, 'event 2 shows other hits');
await page.click('#prev');
await headerShows(1);
await page.fill('#run', '1');
await page.fill('#event', '3');
await page.click('#goto');
await headerShows(3);

// The slice bar.
const entry = () => page.locator('#window input[data-kind="entry"]').first();
check(await entry().inputValue() === 'N/A' && await entry().isDisabled(), 'full-event mode: N/A, disabled');
await page.click('#window [data-kind="check"]');
await until('the slice entry', async () => !(await entry().isDisabled()) && (await entry().inputValue()) !== 'N/A');
const slice0 = Number(await entry().inputValue());
check(Number.isInteger(slice0), `slice shown: ${slice0}`);
const maxSlice = Number((await page.locator('#window span.gl', { hasText: /^ *\/ *\d+ *$/ }).first()
  .textContent()).replace('/', ''));
const nextSlice = page.locator('#window button[data-kind="button"]', { hasText: 'Next >>' });
check(await nextSlice.isEnabled(), '"Next >>" enabled in slice mode');
console.log(`slice bar: slice ${slice0} of 0 ... ${maxSlice}`);
if (slice0 < maxSlice) {
  await nextSlice.click();
  await until('the next slice', async () => Number(await entry().inputValue()) === slice0 + 1);
}
await entry().fill('abc');
await entry().press('Enter');
await until('slice 0 for a non-number', async () => (await entry().inputValue()) === '0');
await page.click('#window [data-kind="check"]');  // back to the full event
await until('full-event mode again', async () => (await entry().inputValue()) === 'N/A');

// The projections: a rubber band, '=' and the wheel.
const canvas = page.locator('#window [data-kind="canvas"]').first();
const toPage = async (pad, fx, fy) => {
  const [ox, oy] = await svgOrigin();
  const [l, t, r, b] = pad.framepixels;
  return [ox + l + fx * (r - l), oy + t + fy * (b - t)];
};
const userAt = (pad, px, py, ox, oy) => {  // pad user coordinates of a page point
  const [l, t, r, b] = pad.framepixels;
  return [pad.axes.x[0] + (px - ox - l) / (r - l) * (pad.axes.x[1] - pad.axes.x[0]),
          pad.axes.y[1] - (py - oy - t) / (b - t) * (pad.axes.y[1] - pad.axes.y[0])];
};
let sc = await scene(0);
let xz = padNamed(sc, 'fXView');
const [ax, ay] = await toPage(xz, 0.2, 0.2), [bx, by] = await toPage(xz, 0.6, 0.7);
await page.mouse.move(ax, ay);
await page.mouse.down();
await page.mouse.move((ax + bx) / 2, (ay + by) / 2, { steps: 3 });
await page.mouse.move(bx, by, { steps: 3 });
await page.mouse.up();
await until('the band zoom', async () => {
  const s = await scene(0);
  return JSON.stringify(padNamed(s, 'fXView').axes.x) !== JSON.stringify(xz.axes.x);
});
sc = await scene(0);
xz = padNamed(sc, 'fXView');
let yz = padNamed(sc, 'fYView');
check(JSON.stringify(xz.axes.x) === JSON.stringify(yz.axes.x), `both views share the band's z range: ${xz.axes.x} / ${yz.axes.x}`);

await canvas.focus();
await page.keyboard.press('=');
await sleep(300);
const ppcm = (pad, axis) => axis === 'x'
  ? (pad.framepixels[2] - pad.framepixels[0]) / (pad.axes.x[1] - pad.axes.x[0])
  : (pad.framepixels[3] - pad.framepixels[1]) / (pad.axes.y[1] - pad.axes.y[0]);
const zBefore = xz.axes.x;
await until('the equalised scales', async () => {
  const s = await scene(0);
  const a = padNamed(s, 'fXView'), b = padNamed(s, 'fYView');
  const [z, x, y] = [ppcm(a, 'x'), ppcm(a, 'y'), ppcm(b, 'y')];
  const same = (u, v) => Math.max(u, v) / Math.min(u, v) - 1 < 0.05;  // one bin of the pads' histograms
  // The z range cannot grow past the detector's ends: on a short detector z keeps more pixels
  // per cm than the transverse views, holding the whole length.
  const zClipped = a.axes.x[0] <= zBefore[0] && a.axes.x[1] >= zBefore[1] && z > x;
  if (same(x, y) && (same(z, x) || zClipped)) {
    console.log(`'=': pixels per cm z ${z.toFixed(3)}${zClipped ? ' (whole length)' : ''}, x ${x.toFixed(3)}, y ${y.toFixed(3)}`);
    return true;
  }
  return false;
});

sc = await scene(0);
xz = padNamed(sc, 'fXView');
const [wx, wy] = await toPage(xz, 0.3, 0.4);
let [ox, oy] = await svgOrigin();
const before = userAt(xz, wx, wy, ox, oy);
const widthBefore = xz.axes.x[1] - xz.axes.x[0];
await page.mouse.move(wx, wy);
await page.mouse.wheel(0, -120);
await until('the wheel zoom', async () => {
  const s = await scene(0);
  return padNamed(s, 'fXView').axes.x[1] - padNamed(s, 'fXView').axes.x[0] < widthBefore * 0.999;
});
xz = padNamed(await scene(0), 'fXView');
const after = userAt(xz, wx, wy, ox, oy);
const widthAfter = xz.axes.x[1] - xz.axes.x[0];
check(Math.abs(after[0] - before[0]) < 0.05 * widthAfter, `the wheel zooms about the cursor: z ${before[0]} -> ${after[0]}`);

// ---- the other windows ---------------------------------------------------------------------

// Hardware view: the grid lines of colours 33 and 38 are where the dump puts them.
await showWindow(1);
const hw = await checkPixels(1, 'hardware');
await checkLegible('hardware');
const gridLines = flatPads(hw).flatMap(p => p.primitives)
  .filter(q => q.type === 'TLine' && q.line && (q.line.color === 33 || q.line.color === 38));
check(gridLines.some(q => q.line.color === 33) && gridLines.some(q => q.line.color === 38), 'grid lines of colours 33 and 38');
[ox, oy] = await svgOrigin();
const linePts = [];
for (const q of gridLines.slice(0, 40)) {
  const [[x1, y1], [x2, y2]] = q.pixels;
  const [mx, my] = [(x1 + x2) / 2, (y1 + y2) / 2];
  for (const dx of [-1, 0, 1]) for (const dy of [-1, 0, 1]) linePts.push([mx + ox + dx, my + oy + dy]);
}
const linePx = await shoot('hardware-lines', linePts);
let offLines = 0;
gridLines.slice(0, 40).forEach((q, i) => {
  const want = hexRGB(q.line.rgb);
  // The line is anti-aliased over a pixel or two: the best of the 3x3 neighbourhood counts.
  const best = Math.min(...linePx.slice(9 * i, 9 * i + 9).map(p => Math.max(...p.map((v, c) => Math.abs(v - want[c])))));
  if (best > 12) offLines++;
});
check(offLines === 0, `hardware: ${offLines} of ${Math.min(40, gridLines.length)} grid lines not in their colour`);
console.log(`hardware: ${Math.min(40, gridLines.length)} grid lines compared with the dump, ${offLines} off`);

// 3-D view: a drag turns the camera; the next event keeps the angles.
await showWindow(2);
await check3D('display3d-box');
const view0 = (await scene(2)).pads.concat([await scene(2)]).map(p => p.view).find(v => v);
const c3 = page.locator('#window [data-kind="canvas"]').first();
const box3 = await c3.boundingBox();
await page.mouse.move(box3.x + box3.width / 2, box3.y + box3.height / 2);
await page.mouse.down();
await page.mouse.move(box3.x + box3.width / 2 + 80, box3.y + box3.height / 2 + 40, { steps: 4 });
await page.mouse.up();
const viewOf = async () => flatPads(await scene(2)).map(p => p.view).find(v => v);
const view1 = await until('the turned camera', async () => {
  const v = await viewOf();
  return v && (v.longitude !== view0.longitude || v.latitude !== view0.latitude) ? v : null;
});
await shoot('display3d', []);
await page.click('#prev');
await until('event 2 in 3-D', async () => (await where()).endsWith('event 2'));
const view2 = await viewOf();
check(view2 && view2.longitude === view1.longitude && view2.latitude === view1.latitude,
      `the camera kept over events: ${JSON.stringify(view1)} / ${JSON.stringify(view2)}`);

// Plots view: the fixture's event histogram is drawn.
await showWindow(3);
const plots = await scene(3);
// The histograms are painted by their frames (no listed primitives): each framed pad must show
// more than its background inside the frame.
const framed = flatPads(plots).filter(p => p.axes);
[ox, oy] = await svgOrigin();
const grid = framed.flatMap(p => {
  const [l, t, r, b] = p.framepixels, pts = [];
  for (let i = 1; i < 20; i++) for (let j = 1; j < 20; j++) pts.push([ox + l + i * (r - l) / 20, oy + t + j * (b - t) / 20]);
  return pts;
});
const plotPx = await shoot('plots', grid);
const painted = framed.filter((p, k) => new Set(plotPx.slice(361 * k, 361 * (k + 1)).map(c => c.join())).size > 1);
check(framed.length >= 4 && painted.length === framed.length,
      `the plot window draws the fixture's plots: ${painted.length} of ${framed.length} framed pads painted`);
console.log(`plots: ${painted.length} of ${framed.length} framed pads painted`);

await checkLegible('plots');
await checkTruthList('truth-list');
check(compared >= 50, `only ${compared} primitives compared with the dumps`);

await quit();

// ---- Quit ----------------------------------------------------------------------------------
// Quit ends the job with status 0; the script's status tells the checks' outcome.
// With `button` 'next' at the file's last event: the input ends, so does the job, and the page
// says so after its one refused request (the browser logs it) instead of asking on.
async function quit(button = 'quit') {
  await page.click(`#${button}`);
  let quitTimer;
  const code = await Promise.race([jobExit, new Promise(r => { quitTimer = setTimeout(() => r('timeout'), 30000); })]);
  clearTimeout(quitTimer);
  let refused = 0;
  if (button === 'next') {
    await until('the page telling the job has ended', async () => (await where()).includes('has ended'));
    await sleep(1000);
    refused = consoleErrors.filter(e => e.includes('ERR_CONNECTION_REFUSED')).length;
    check(refused <= 1 && await page.locator('#next').isDisabled(), `after the last event: ${refused} refused requests, Next enabled`);
  }
  await browser.close();
  if (code !== 0) await abort(`the job ended with ${code} after ${button}`);
  const errors = consoleErrors.filter(e => !(refused && e.includes('ERR_CONNECTION_REFUSED')));
  for (const e of errors.slice(0, 5)) console.error(`browser console: ${e}`);
  check(errors.length === 0, `${errors.length} errors in the browser's console`);
  if (failures) { console.error(jobLog.slice(-2000)); process.exit(1); }
  console.log(`browser checks passed; screenshots in ${work}`);
  process.exit(0);
}
