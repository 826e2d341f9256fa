// Prints the browser build's sizes and what it costs to play in Debian's chromium, beside an
// empty page that only asks for animation frames, a page that moves a square, and the game
// without Web Audio, where it plays silently: figures to read, never a pass or a fail.
//   node bench/web_bench.mjs <the build's folder> [seconds] [runs]
// The CPU figures are medians of the runs, the pages taking turns, so that a machine that gets
// busier weighs on all.
import {execFileSync} from 'node:child_process';
import {readdirSync, readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {join, extname} from 'node:path';
import {gzipSync} from 'node:zlib';

// Playwright as the page tests have it.
const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const {chromium} = require('playwright-core');

const folder = process.argv[2];
const seconds = Number(process.argv[3] || 10);
const runs = Number(process.argv[4] || 5);
const EMPTY = '<!doctype html><script>requestAnimationFrame(function frame() {' +
              ' requestAnimationFrame(frame); });</script>';
// The least a page can show at every animation frame: one small square a step further. What
// it costs above the empty page, any moving picture costs the browser.
const MOVING = '<!doctype html><body style="margin:0;background:#000"><div id="s" style="' +
               'position:absolute;top:340px;width:40px;height:40px;background:#fff"></div>' +
               '<script>var x = 0; requestAnimationFrame(function frame() { x = (x + 4) % 1240;' +
               ' document.getElementById("s").style.left = x + "px";' +
               ' requestAnimationFrame(frame); });</script>';

const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
const files = (dir) => readdirSync(dir).flatMap((name) => {
  const path = join(dir, name);
  return statSync(path).isDirectory() ? files(path) : [path];
});
const all = files(folder);
const total = all.reduce((sum, path) => sum + statSync(path).size, 0);
const gzipped = all.reduce((sum, path) => sum + gzipSync(readFileSync(path), {level: 9}).length, 0);
console.log(`web wasm size: ${kb(statSync(join(folder, 'zerrit.wasm')).size)}` +
            ` (${kb(gzipSync(readFileSync(join(folder, 'zerrit.wasm')), {level: 9}).length)} gzipped)`);
console.log(`web folder size: ${kb(total)} (${kb(gzipped)} gzipped)`);
console.log(`web single page size: ${kb(statSync(join(folder, '..', 'zerrit.html')).size)}`);

const server = createServer((request, response) => {
  const name = new URL(request.url, 'http://here').pathname.slice(1);
  const made = {'empty.html': EMPTY, 'moving.html': MOVING}[name];
  if (made) {
    response.writeHead(200, {'Content-Type': 'text/html'});
    response.end(made);
    return;
  }
  try {
    const type = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
    const body = readFileSync(join(folder, name.replace(/\.\./g, '')));
    response.writeHead(200, {'Content-Type': type[extname(name)] || 'application/octet-stream'});
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

// The CPU time of each of the browser's processes over the run, by their kind, and of the
// pages' main threads (Linux's own count of each thread), in % of a core. `scripts` run in the
// page before its own.
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}));
const mainThreadTicks = (processes) => processes.filter((p) => p.type === 'renderer')
    .reduce((sum, {id}) => {
      try {
        const stat = readFileSync(`/proc/${id}/task/${id}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return sum + Number(fields[11]) + Number(fields[12]);  // utime, stime
      } catch {
        return sum;  // ended since
      }
    }, 0);
async function cost(page, keys, scripts = []) {
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  const tab = await browser.newPage({viewport: {width: 1280, height: 720}});
  for (const script of scripts) await tab.addInitScript(script);
  await tab.goto(address + page);
  const cdp = await browser.newBrowserCDPSession();
  const sample = async () => {
    const processes = (await cdp.send('SystemInfo.getProcessInfo')).processInfo;
    return {processes, main: mainThreadTicks(processes)};
  };
  await tab.waitForTimeout(1000);
  if (keys) await tab.keyboard.down('s');
  const before = await sample();
  const started = Date.now();
  await tab.waitForTimeout(seconds * 1000);
  const after = await sample();
  const elapsed = (Date.now() - started) / 1000;
  const byType = {};
  for (const process of after.processes) {
    const was = before.processes.find((p) => p.id === process.id);
    byType[process.type] = (byType[process.type] || 0) + process.cpuTime - (was ? was.cpuTime : 0);
  }
  await browser.close();
  const percent = (type) => (100 * (byType[type] || 0)) / elapsed;
  const audio = percent('audio.mojom.AudioService');
  return {page: percent('renderer'), gpu: percent('GPU'), audio, browser: percent('browser'),
          main: (100 * (after.main - before.main)) / TICKS / elapsed,
          both: percent('renderer') + percent('GPU'),
          heard: percent('renderer') + percent('GPU') + audio};
}

// The game without its sound: a browser without Web Audio, where it plays silently.
const withoutWebAudio = () => {
  delete window.AudioContext;
  delete window.webkitAudioContext;
};
const pages = {
  'web empty page': ['empty.html', false],
  'web moving square page': ['moving.html', false],
  'web playing': ['index.html?seed=4', true],
  'web playing without Web Audio': ['index.html?seed=4', true, [withoutWebAudio]],
};
const costs = Object.fromEntries(Object.keys(pages).map((name) => [name, []]));
for (let run = 0; run < runs; ++run) {
  for (const [name, [page, keys, scripts]] of Object.entries(pages)) {
    costs[name].push(await cost(page, keys, scripts));
  }
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
};
const kinds = ['page', 'gpu', 'audio', 'browser', 'main', 'both', 'heard'];
const medians = Object.fromEntries(Object.entries(costs).map(([name, all]) => [name,
    Object.fromEntries(kinds.map((kind) => [kind, median(all.map((c) => c[kind]))]))]));
for (const [name, c] of Object.entries(medians)) {
  console.log(`${name}: page ${c.page.toFixed(1)} % (its main thread ${c.main.toFixed(1)} %), ` +
              `GPU process ${c.gpu.toFixed(1)} %, audio service ${c.audio.toFixed(1)} %, ` +
              `browser ${c.browser.toFixed(1)} % of a core`);
}
const empty = medians['web empty page'], moving = medians['web moving square page'];
const game = medians['web playing'];
const of = `(medians of ${runs} runs of ${seconds} s)`;
const ratio = (c, kind, to) => `${(c[kind] / to[kind]).toFixed(2)} ${of}`;
console.log(`web cost ratio moving square/empty page and GPU process: ${ratio(moving, 'both', empty)}`);
console.log(`web cost ratio game/empty page and GPU process: ${ratio(game, 'both', empty)}`);
console.log(`web cost ratio game/moving square page + GPU + audio: ${ratio(game, 'heard', moving)}`);
const silent = medians['web playing without Web Audio'];
console.log(`web sound cost page + GPU + audio: ${(game.heard - silent.heard).toFixed(1)} % of a ` +
            `core, its main thread ${(game.main - silent.main).toFixed(1)} % ${of}`);
server.close();
