// Prints the browser build's sizes and what it costs to play in Debian's chromium, beside an
// empty page that only asks for animation frames: figures to read, never a pass or a fail.
//   node bench/web_bench.mjs <the build's folder> [seconds] [runs]
// The CPU figures are medians of the runs, the empty page and the game taking turns, so that
// a machine that gets busier weighs on both.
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

// The CPU time of each of the browser's processes over the run, by their kind, in % of a core.
async function cost(page, keys) {
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  const tab = await browser.newPage({viewport: {width: 1280, height: 720}});
  await tab.goto(address + page);
  const cdp = await browser.newBrowserCDPSession();
  const sample = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo;
  await tab.waitForTimeout(1000);
  if (keys) await tab.keyboard.down('s');
  const before = await sample();
  const started = Date.now();
  await tab.waitForTimeout(seconds * 1000);
  const after = await sample();
  const elapsed = (Date.now() - started) / 1000;
  const byType = {};
  for (const process of after) {
    const was = before.find((p) => p.id === process.id);
    byType[process.type] = (byType[process.type] || 0) + process.cpuTime - (was ? was.cpuTime : 0);
  }
  await browser.close();
  const percent = (type) => (100 * (byType[type] || 0)) / elapsed;
  return {page: percent('renderer'), gpu: percent('GPU'), browser: percent('browser'),
          both: percent('renderer') + percent('GPU')};
}

const empties = [], movings = [], games = [];
for (let run = 0; run < runs; ++run) {
  empties.push(await cost('empty.html', false));
  movings.push(await cost('moving.html', false));
  games.push(await cost('index.html?seed=4', true));
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
};
const medians = (costs) => Object.fromEntries(
    ['page', 'gpu', 'browser', 'both'].map((kind) => [kind, median(costs.map((c) => c[kind]))]));
const [empty, moving, game] = [medians(empties), medians(movings), medians(games)];
const line = (name, c) => `${name}: page ${c.page.toFixed(1)} %, GPU process ${c.gpu.toFixed(1)} %, ` +
                          `browser ${c.browser.toFixed(1)} % of a core`;
console.log(line('web empty page', empty));
console.log(line('web moving square page', moving));
console.log(line('web playing', game));
const ratio = (c) => `${(c.both / empty.both).toFixed(2)} (medians of ${runs} runs of ${seconds} s)`;
console.log(`web cost ratio moving square/empty page and GPU process: ${ratio(moving)}`);
console.log(`web cost ratio game/empty page and GPU process: ${ratio(game)}`);
server.close();
