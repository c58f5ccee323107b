// The page of tavowatch: polls the files a watched run writes and draws them. It only reads.
"use strict";

// The 16 PC colours, as the terminal and tavostat show them.
const palette = [
  "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
  "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
];
// A text screen's character cell, in pixels: a map in text cells is columns x 8 by rows x 14.
const cellWidth = 8;
const cellHeight = 14;

const $ = (id) => document.getElementById(id);

async function fetchOk(url) {
  const response = await fetch(url, { cache: "no-store" });
  if (!response.ok) throw new Error(url + ": " + response.status);
  return response;
}

// The server's clock at the answer, which the run's own writes are compared with.
function serverTime(response) {
  const date = Date.parse(response.headers.get("Date") || "");
  return Number.isNaN(date) ? Date.now() : date;
}

// "gone": a run not finished whose state has not been replaced for 10 x its pace, at least 5 s.
class Liveness {
  constructor() {
    this.updated = null;
    this.since = 0;
  }
  see(state, serverNow) {
    const now = performance.now();
    if (state.updated_ms !== this.updated) {
      this.updated = state.updated_ms;
      this.since = now - Math.max(0, serverNow - state.updated_ms);
    }
    if (state.finished) return "finished";
    const limit = Math.max(10 * state.every_ms, 5000);
    return now - this.since > limit ? "gone" : "running";
  }
}

function duration(seconds) {
  if (seconds === null || seconds === undefined) return "-";
  const whole = Math.round(seconds);
  const two = (n) => String(n).padStart(2, "0");
  if (whole >= 3600) return Math.floor(whole / 3600) + ":" + two(Math.floor(whole / 60) % 60) + ":" + two(whole % 60);
  return Math.floor(whole / 60) + ":" + two(whole % 60);
}

function statusText(state, life) {
  if (life === "finished") return "finished" + (state.end && state.end !== "done" ? " (" + state.end + ")" : "");
  return life;
}

function showStatus(text, kind) {
  const status = $("status");
  status.textContent = text;
  status.className = "status " + kind;
}

function showFacts(state) {
  const facts = [
    ["seed", state.seed], ["cycle", state.cycle], ["individuals", state.individuals],
    ["species", state.species], ["cycles/s", Math.round(state.rate)],
    ["cycles left", state.cycles_left], ["time left", duration(state.seconds_left)],
  ];
  const list = $("facts");
  list.replaceChildren(...facts.map(([name, value]) => {
    const item = document.createElement("div");
    const term = document.createElement("dt");
    const detail = document.createElement("dd");
    term.textContent = name;
    detail.textContent = String(value);
    detail.id = "fact-" + name.replace(/[^a-z]/g, "");
    item.append(term, detail);
    return item;
  }));
}

// The widest map drawn in text cells: what the map's figure holds at a cell's own width.
const widestTextMap = 160;
const tallestTextMap = 100;

// Two bytes a position, as a PC's text screen holds them: the symbol, then background x 16 +
// foreground. The symbols a run draws are " " and "Q" to "Z". A map that fits the figure is
// drawn in text cells, as the terminal shows it; a larger one a pixel a position, a cell in its
// letter's colour on its terrain's, so that a world of any size fits the window.
function drawMap(bytes, rows, columns) {
  if (columns <= widestTextMap && rows <= tallestTextMap) {
    drawMapInCells(bytes, rows, columns);
  } else {
    drawMapInPixels(bytes, rows, columns);
  }
}

// The canvas as wide as the figure, but never taller than most of the window.
function sizeCanvas(canvas, width, height) {
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  canvas.style.width = "min(100%, " + (80 * width / height).toFixed(3) + "vh)";
}

function drawMapInCells(bytes, rows, columns) {
  const canvas = $("map");
  sizeCanvas(canvas, columns * cellWidth, rows * cellHeight);
  const context = canvas.getContext("2d");
  context.font = "bold 12px monospace";
  context.textAlign = "center";
  context.textBaseline = "middle";
  for (let at = 0; at < rows * columns && 2 * at + 1 < bytes.length; ++at) {
    const x = (at % columns) * cellWidth;
    const y = Math.floor(at / columns) * cellHeight;
    const symbol = bytes[2 * at];
    const colour = bytes[2 * at + 1];
    context.fillStyle = palette[colour >> 4];
    context.fillRect(x, y, cellWidth, cellHeight);
    if (symbol !== 32) {
      context.fillStyle = palette[colour & 15];
      context.fillText(String.fromCharCode(symbol), x + cellWidth / 2, y + cellHeight / 2 + 1);
    }
  }
}

const paletteBytes = palette.map((colour) => [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16)));

function drawMapInPixels(bytes, rows, columns) {
  const canvas = $("map");
  sizeCanvas(canvas, columns, rows);
  const context = canvas.getContext("2d");
  const image = context.createImageData(columns, rows);
  const pixels = image.data;
  for (let at = 0; at < rows * columns && 2 * at + 1 < bytes.length; ++at) {
    const colour = bytes[2 * at + 1];
    const [red, green, blue] = paletteBytes[bytes[2 * at] !== 32 ? colour & 15 : colour >> 4];
    pixels[4 * at] = red;
    pixels[4 * at + 1] = green;
    pixels[4 * at + 2] = blue;
    pixels[4 * at + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

function parseSeries(text) {
  const lines = text.trim().split("\n");
  const names = lines[0].split(",");
  const column = (name) => names.indexOf(name);
  const rows = lines.slice(1).map((line) => line.split(",").map(Number));
  const pick = (name) => rows.map((row) => row[column(name)]);
  return { cycle: pick("cycle"), individuals: pick("individuals"), species: pick("species") };
}

function drawAxes(context, width, height, margin, first, last, left, right) {
  context.strokeStyle = palette[7];
  context.fillStyle = palette[7];
  context.font = "11px monospace";
  context.strokeRect(margin, 4, width - 2 * margin, height - margin - 4);
  context.textAlign = "left";
  context.fillText(String(first), margin, height - 6);
  context.textAlign = "right";
  context.fillText(String(last), width - margin, height - 6);
  context.fillStyle = palette[10];
  context.fillText(String(left), margin - 3, 14);
  context.textAlign = "left";
  context.fillStyle = palette[14];
  context.fillText(String(right), width - margin + 3, 14);
}

function drawCurves(series) {
  const canvas = $("curves");
  const context = canvas.getContext("2d");
  const { width, height } = canvas;
  const margin = 40;
  context.fillStyle = palette[0];
  context.fillRect(0, 0, width, height);
  if (series.cycle.length === 0) return;
  const first = series.cycle[0];
  const last = series.cycle[series.cycle.length - 1];
  const most = (values) => Math.max(1, ...values);
  const topIndividuals = most(series.individuals);
  const topSpecies = most(series.species);
  drawAxes(context, width, height, margin, first, last, topIndividuals, topSpecies);
  const x = (cycle) => margin + (last > first ? (cycle - first) / (last - first) : 0) * (width - 2 * margin);
  const y = (value, top) => height - margin - (value / top) * (height - margin - 8);
  for (const [values, top, colour] of [[series.individuals, topIndividuals, 10], [series.species, topSpecies, 14]]) {
    context.strokeStyle = palette[colour];
    context.lineWidth = 2;
    context.beginPath();
    values.forEach((value, at) => {
      if (at === 0) context.moveTo(x(series.cycle[at]), y(value, top));
      else context.lineTo(x(series.cycle[at]), y(value, top));
    });
    context.stroke();
  }
}

// Each root, and each clade that lasts (seen in `lasting` samples or more), keeps one colour
// through the view, in the order the clades first appear, and never its parent's, so that its
// band can be followed; any other is drawn in its parent's colour, part of the parent's band.
// Most mutants' clades are large for a moment only: in colours of their own they would be noise.
const cladeColours = [9, 10, 11, 12, 13, 14, 1, 2, 3, 4, 5, 6];
const lasting = 3;
function colourClades(samples) {
  const seen = new Map();
  for (const sample of samples) for (const [id] of sample.clades) seen.set(id, (seen.get(id) || 0) + 1);
  const colours = new Map();
  let next = 0;
  const take = () => cladeColours[next++ % cladeColours.length];
  for (const sample of samples) {
    for (const [id, parent] of sample.clades) {
      if (colours.has(id) || (parent !== 0 && seen.get(id) < lasting)) continue;
      let colour = take();
      if (parent !== 0 && colours.get(parent) === colour) colour = take();
      colours.set(id, colour);
    }
  }
  return colours;
}

// A Muller-like view: a column a sample, each clade a band in proportion to its cells, nested
// in its parent's band.
function drawClades(data) {
  const canvas = $("clades");
  const context = canvas.getContext("2d");
  const { width, height } = canvas;
  context.fillStyle = palette[0];
  context.fillRect(0, 0, width, height);
  const samples = data.samples;
  if (samples.length === 0) return;
  const colours = colourClades(samples);
  // The samples thin out as the run goes: each column reaches to the next sample's cycle.
  const first = samples[0].cycle;
  const last = samples[samples.length - 1].cycle;
  const xOf = (cycle) => (last > first ? Math.floor(((cycle - first) / (last - first)) * (width - 2)) : 0);
  samples.forEach((sample, at) => {
    if (sample.individuals <= 0) return;
    const byId = new Map(sample.clades.map((c) => [c[0], { id: c[0], parent: c[1], root: c[2], cells: c[3], children: [] }]));
    for (const clade of byId.values()) if (clade.parent !== 0 && byId.has(clade.parent)) byId.get(clade.parent).children.push(clade);
    const x = xOf(sample.cycle);
    const w = at + 1 < samples.length ? Math.max(1, xOf(samples[at + 1].cycle) - x) : width - x;
    const band = (clade, top, bottom, inherited) => {
      const colour = colours.get(clade.id) ?? inherited;
      context.fillStyle = palette[colour];
      context.fillRect(x, top, w, bottom - top);
      const inner = clade.children.sort((a, b) => a.id - b.id);
      const held = inner.reduce((sum, child) => sum + child.cells, 0);
      let y = top + ((clade.cells - held) / clade.cells) * (bottom - top) / 2;
      for (const child of inner) {
        const h = (child.cells / clade.cells) * (bottom - top);
        band(child, y, y + h, colour);
        y += h;
      }
    };
    let y = 0;
    const tops = [...byId.values()].filter((c) => c.parent === 0).sort((a, b) => a.id - b.id);
    for (const root of tops) {
      const h = (root.cells / sample.individuals) * height;
      band(root, y, y + h, cladeColours[0]);
      y += h;
    }
  });
}

async function watchRun(name) {
  // A run's name is one the server found, made of characters a path takes as they are.
  const base = name === "" ? "/run/" : "/runs/" + name + "/";
  $("run").hidden = false;
  $("title").textContent = name;
  const life = new Liveness();
  let updated = null;
  const poll = async () => {
    let pace = 500;
    try {
      const response = await fetchOk(base + "state.json");
      const state = await response.json();
      pace = Math.max(250, Math.min(state.every_ms, 5000));
      const seen = life.see(state, serverTime(response));
      showStatus(statusText(state, seen), seen);
      if (state.updated_ms !== updated) {
        updated = state.updated_ms;
        showFacts(state);
        const map = new Uint8Array(await (await fetchOk(base + "map.bin")).arrayBuffer());
        drawMap(map, state.rows, state.columns);
        drawCurves(parseSeries(await (await fetchOk(base + "series.csv")).text()));
        $("noclades").hidden = state.lineage;
        $("clades").hidden = !state.lineage;
        if (state.lineage) drawClades(await (await fetchOk(base + "clades.json")).json());
      }
      if (state.finished) return;  // nothing changes any more
    } catch (error) {
      showStatus("gone", "gone");
    }
    setTimeout(poll, pace);
  };
  await poll();
}

async function watchSweep(first) {
  $("sweep").hidden = false;
  const lives = new Map();
  const show = (runs, serverNow) => {
    const body = $("runs").tBodies[0];
    body.replaceChildren(...runs.map((run) => {
      const row = document.createElement("tr");
      const state = run.state;
      if (!lives.has(run.name)) lives.set(run.name, new Liveness());
      const link = document.createElement("a");
      link.href = "/?run=" + encodeURIComponent(run.name);
      link.textContent = run.name;
      const progress = document.createElement("progress");
      const cells = [link, progress];
      if (state) {
        progress.max = Math.max(1, state.cycles_done + state.cycles_left);
        progress.value = state.cycles_done;
        const life = lives.get(run.name).see(state, serverNow);
        cells.push(state.cycle, state.individuals, state.species, Math.round(state.rate), statusText(state, life));
      }
      row.append(...cells.map((content) => {
        const cell = document.createElement("td");
        cell.append(content instanceof Node ? content : String(content));
        return cell;
      }));
      return row;
    }));
  };
  let listing = first;
  for (;;) {
    show(listing.runs, listing.serverNow);
    const finished = listing.runs.filter((run) => run.state && run.state.finished).length;
    showStatus(listing.runs.length + " runs, " + finished + " finished", finished === listing.runs.length ? "finished" : "running");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    try {
      listing = await runsNow();
    } catch (error) {
      showStatus("gone", "gone");
    }
  }
}

async function runsNow() {
  const response = await fetchOk("/runs.json");
  const listing = await response.json();
  listing.serverNow = serverTime(response);
  return listing;
}

async function start() {
  const asked = new URLSearchParams(location.search).get("run");
  if (asked !== null) return watchRun(asked);
  for (;;) {
    const listing = await runsNow();
    if (listing.here) return watchRun("");
    if (listing.runs.length > 0) return watchSweep(listing);
    showStatus("waiting for a run in this folder", "running");
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

start();
