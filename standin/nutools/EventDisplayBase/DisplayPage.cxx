#include "nutools/EventDisplayBase/DisplayPage.h"

namespace evdb {

// The page keeps the token of its own URL and sends it with every request. Windows are shown
// one at a time (the window menu switches); widgets post their events, the canvas posts mouse
// and key events in canvas pixels, then the window is fetched again.
const std::string& DisplayPageHtml() {
  static const std::string page = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Onyx event display</title>
<link rel="icon" href="data:,">
<style>
body{font-family:Helvetica,Arial,sans-serif;margin:4px;background:#f4f4f4}
#nav{display:flex;gap:6px;align-items:center;margin-bottom:4px}
#nav button:disabled{color:#999}
.gcanvas{position:relative;user-select:none}
.gcanvas svg{font-family:Helvetica,Arial,"Liberation Sans","DejaVu Sans Condensed",sans-serif}
#band{position:absolute;border:1px dashed #000;pointer-events:none;display:none}
#window>div{width:max-content}
</style></head>
<body>
<div id="nav">
<button id="prev">&lt; Previous</button><button id="next">Next &gt;</button><button id="reload">Reload</button>
<span>Run <input id="run" size="6"> Event <input id="event" size="8"></span><button id="goto">Go to</button>
<button id="quit">Quit</button>
<select id="windows"></select><select id="open"><option value="">Open window…</option></select>
<span id="where"></span>
</div>
<div id="window"></div>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("t");
let current = 0, state = null, dragging = false, down = null;
const q = (p) => p + (p.includes("?") ? "&" : "?") + "t=" + encodeURIComponent(token);
async function post(path, fields) {
  const r = await fetch(q(path), {method: "POST", body: new URLSearchParams(fields)});
  return r.ok ? r.json().catch(() => ({})) : {};
}
async function loadState() {
  const r = await fetch(q("/state"));
  if (!r.ok) return;
  state = await r.json();
  document.getElementById("where").textContent = "Run " + state.run + " / " + state.subrun + ", event " + state.event;
  for (const id of ["prev", "goto", "run", "event"]) document.getElementById(id).disabled = !state.canSeek;
  const w = document.getElementById("windows");
  w.innerHTML = "";
  for (const win of state.windows) {
    const o = document.createElement("option");
    o.value = win.type; o.textContent = win.name; if (win.type === current) o.selected = true;
    w.appendChild(o);
  }
  const open = document.getElementById("open");
  open.length = 1;
  state.types.forEach((name, i) => { const o = document.createElement("option"); o.value = i; o.textContent = name; open.appendChild(o); });
  open.insertAdjacentHTML("beforeend", '<option value="name:MC Particle List Viewer">MC Particle List Viewer</option>');
}
function canvasXY(ev, el) {
  const r = el.getBoundingClientRect();
  return [Math.round(ev.clientX - r.left), Math.round(ev.clientY - r.top)];
}
async function canvasEvent(type, px, py) {
  const res = await post("/w/" + current + "/event", {kind: "canvas", type, px, py});
  return res.boxes || [];
}
function bindWindow() {
  const root = document.getElementById("window");
  for (const el of root.querySelectorAll("[data-kind]")) {
    const id = el.id.slice(1), kind = el.dataset.kind;
    if (kind === "button") el.onclick = async () => { await post("/w/" + current + "/event", {kind: "click", id}); await show(current); };
    if (kind === "check") el.onclick = async (e) => { e.preventDefault(); await post("/w/" + current + "/event", {kind: "check", id}); await show(current); };
    if (kind === "entry") el.onkeydown = async (e) => { if (e.key === "Enter") { await post("/w/" + current + "/event", {kind: "text", id, text: el.value}); await show(current); } };
    if (kind === "scroll") el.onchange = async () => { await post("/w/" + current + "/event", {kind: "scroll", id, pos: el.value}); await show(current); };
    if (kind === "canvas") {
      el.tabIndex = 0;
      const band = document.createElement("div"); band.id = "band"; el.appendChild(band);
      el.onmousedown = async (e) => { el.focus(); const [x, y] = canvasXY(e, el); down = [x, y]; dragging = true; await canvasEvent(1, x, y); };
      el.onmousemove = async (e) => {
        const [x, y] = canvasXY(e, el);
        if (!dragging) return;
        if (state && state.windows.find(w => w.type === current && w.name === "Display3D")) return;
        const boxes = await canvasEvent(21, x, y);
        const b = boxes[boxes.length - 1];
        if (b) Object.assign(band.style, {display: "block", left: Math.min(b[0], b[2]) + "px", top: Math.min(b[1], b[3]) + "px",
                                          width: Math.abs(b[2] - b[0]) + "px", height: Math.abs(b[3] - b[1]) + "px"});
      };
      el.onmouseup = async (e) => {
        const [x, y] = canvasXY(e, el); dragging = false;
        if (state && state.windows.find(w => w.type === current && w.name === "Display3D") && down)
          await post("/w/" + current + "/event", {kind: "rotate", dx: x - down[0], dy: y - down[1]});
        else await canvasEvent(11, x, y);
        await show(current);
      };
      el.onwheel = async (e) => { e.preventDefault(); const [x, y] = canvasXY(e, el); await canvasEvent(e.deltaY < 0 ? 5 : 6, x, y); await show(current); };
      el.onkeydown = async (e) => { if (e.key.length === 1) { await canvasEvent(24, e.key.charCodeAt(0), 0); await show(current); } };
    }
  }
}
async function show(type) {
  current = Number(type);
  const r = await fetch(q("/w/" + current));
  if (!r.ok) return;
  document.getElementById("window").innerHTML = await r.text();
  bindWindow();
  await loadState();
}
function ended(why) {
  document.getElementById("where").textContent = "The display job has ended" + why;
  for (const b of document.querySelectorAll("#nav button, #nav input, #nav select")) b.disabled = true;
}
async function nav(fields) {
  await post("/nav", fields);
  // The job ends after this answer: nothing is left to ask.
  if (fields.action === "quit") return ended("");
  // The job moves to the chosen event and serves again: wait for it, at most 10 s.
  const until = Date.now() + 10000;
  const before = state ? state.event : -1;
  while (Date.now() < until) {
    await new Promise(r => setTimeout(r, 150));
    try {
      await loadState();
      if (state.event !== before || fields.action === "reload") break;
    } catch (e) {
      // While the job works the server's socket holds the request; a refused one means the job
      // has gone (Next past the last event ends the input).
      if (e instanceof TypeError) return ended(" (no further event)");
    }
  }
  await show(current);
}
document.getElementById("next").onclick = () => nav({action: "next"});
document.getElementById("prev").onclick = () => nav({action: "prev"});
document.getElementById("reload").onclick = () => nav({action: "reload"});
document.getElementById("quit").onclick = () => nav({action: "quit"});
document.getElementById("goto").onclick = () => nav({action: "goto", run: document.getElementById("run").value, event: document.getElementById("event").value});
document.getElementById("windows").onchange = (e) => show(e.target.value);
document.getElementById("open").onchange = async (e) => {
  const v = e.target.value; if (!v) return;
  const before = new Set(state ? state.windows.map(w => w.type) : []);
  await post("/open", v.startsWith("name:") ? {name: v.slice(5)} : {type: v});
  e.target.value = "";
  await loadState();
  // Show what was opened: the new window, or the one of that type already open.
  const opened = state.windows.find(w => !before.has(w.type)) ||
                 state.windows.find(w => v.startsWith("name:") ? w.name === v.slice(5) : String(w.type) === v);
  if (opened) await show(opened.type);
};
show(0);
</script></body></html>
)PAGE";
  return page;
}

}  // namespace evdb
