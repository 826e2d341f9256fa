// The browser build played in Debian's chromium, headless, through Playwright: the page served
// by a server of the test's own, its display frames and clock in the test's hands, so that
// every step of the rules is known and nothing waits for time.
import assert from 'node:assert/strict';
import {execFileSync, spawn, spawnSync} from 'node:child_process';
import {copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
        statSync, truncateSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {basename, join, extname} from 'node:path';
import {gzipSync, inflateRawSync, inflateSync} from 'node:zlib';
import {after, before, describe, test} from 'node:test';

import {chromium} from 'playwright-core';

const FOLDER = process.env.ZERRIT_WEB_FOLDER;
const WIDTH = 1280, HEIGHT = 720;
const STEP_MS = 1000 / 120;
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.otf': 'font/otf', '.png': 'image/png'};

// In the page before its scripts: display frames come when the test shows one, at the time it
// names, and the page's clock reads that time.
function takeTheClock() {
  let now = 0, beat = 0;
  let waiting = [];
  let frame = 0;  // display frames shown
  performance.now = () => now;
  window.requestAnimationFrame = (callback) => waiting.push(callback);
  // What the page sends to the speakers goes through a recorder of the test's own on the
  // browser's audio thread: what each ear has heard (the sum of its samples squared), how many
  // seconds of sound it has mixed, and at which frame of the audio each sound began after
  // silence, with what the right ear heard in the tenth of a second from there. Each tone's
  // start is kept with the display frame it came in and the audio's time.
  const sound = {context: null, listening: false, heard: [0, 0], mixed: 0, onsets: [],
                 blips: [], starts: [], processors: 0};
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    sound.starts.push({frame, time: this.context.currentTime});
    return start.apply(this, args);
  };
  const ranBy = [];  // the frames of the rules run by the end of each display frame
  const createScriptProcessor = BaseAudioContext.prototype.createScriptProcessor;
  BaseAudioContext.prototype.createScriptProcessor = function (...args) {
    ++sound.processors;
    return createScriptProcessor.apply(this, args);
  };
  const recorder = `registerProcessor('recorder', class extends AudioWorkletProcessor {
    constructor() {
      super();
      [this.heard, this.frames, this.loud, this.onsets] = [[0, 0], 0, false, []];
    }
    process([input], [output]) {
      let first = -1;
      for (let channel = 0; channel < input.length && channel < 2; ++channel) {
        const samples = input[channel];
        output[channel].set(samples);
        for (let at = 0; at < samples.length; ++at) {
          this.heard[channel] += samples[at] * samples[at];
          if (Math.abs(samples[at]) > 0.01 && (first < 0 || at < first)) first = at;
        }
      }
      if (first >= 0 && !this.loud) {
        this.onsets.push(currentFrame + first);
        const samples = new Float32Array(sampleRate / 10);
        this.blip = {onset: currentFrame + first, samples, at: 0};
      }
      this.loud = first >= 0;
      if (this.blip) {
        const right = input[1] || new Float32Array(output[0].length);
        const from = this.blip.at === 0 ? this.blip.onset - currentFrame : 0;
        const part = right.subarray(from, from + this.blip.samples.length - this.blip.at);
        this.blip.samples.set(part, this.blip.at);
        this.blip.at += part.length;
        if (this.blip.at === this.blip.samples.length) {
          this.port.postMessage({blip: [this.blip.onset, this.blip.samples]});
          this.blip = null;
        }
      }
      this.frames += output[0].length;
      if (this.frames % 1024 === 0) {
        this.port.postMessage({heard: this.heard, mixed: this.frames / sampleRate,
                               onsets: this.onsets});
      }
      return true;
    }
  });`;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (!(target instanceof AudioDestinationNode) || this.zerritRecorder) {
      return connect.call(this, target, ...rest);
    }
    const context = this.context;
    if (!sound.tap) {
      sound.context = context;
      sound.tap = context.createGain();
      // A data: address, which a page from a disk may load as a worklet (a blob: it may not).
      const url = 'data:text/javascript,' + encodeURIComponent(recorder);
      context.audioWorklet.addModule(url).then(() => {
        const node = new AudioWorkletNode(context, 'recorder', {outputChannelCount: [2]});
        node.zerritRecorder = true;
        node.port.onmessage = ({data}) => {
          if (data.blip) sound.blips.push(data.blip);
          else Object.assign(sound, data);
        };
        connect.call(sound.tap, node);
        connect.call(node, context.destination);
        sound.listening = true;
      });
    }
    return connect.call(this, sound.tap, ...rest);
  };
  // What is put on the game's canvas while watched: the display frame, then the region.
  let puts = null;
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...region) {
    if (puts && this.canvas.id === 'zerrit') puts.push([frame, ...region]);
    return putImageData.call(this, image, x, y, ...region);
  };
  // A region of the game's canvas, read through a canvas of the test's own that is made to be
  // read often: the page never reads its own, which the browser would warn of.
  let copy = null;
  const readBack = (x, y, w, h) => {
    copy ??= document.createElement('canvas').getContext('2d', {willReadFrequently: true});
    [copy.canvas.width, copy.canvas.height] = [w, h];
    copy.drawImage(document.getElementById('zerrit'), x, y, w, h, 0, 0, w, h);
    return copy.getImageData(0, 0, w, h).data;
  };
  window.zerritTest = {
    watchPuts() { puts = []; },
    puts: () => puts,
    sound: () => ({context: sound.context !== null, listening: sound.listening,
                   heard: [...sound.heard], mixed: sound.mixed, onsets: [...sound.onsets],
                   starts: [...sound.starts], rate: sound.context?.sampleRate,
                   base: sound.context?.baseLatency, processors: sound.processors}),
    // What the right ear heard in the tenth of a second from the audio's frame `onset` on.
    blip: (onset) => [...(sound.blips.find(([at]) => at === onset)?.[1] || [])],
    // The display frame that ran the rules' `ran`th frame.
    frameThatRan: (ran) => ranBy.findIndex((by) => by >= ran),
    // How many white pixels a region of the canvas has.
    whites(x, y, w, h) {
      const data = readBack(x, y, w, h);
      let count = 0;
      for (let at = 0; at < data.length; at += 4) {
        if (data[at] === 255 && data[at + 1] === 255 && data[at + 2] === 255) ++count;
      }
      return count;
    },
    asked: () => waiting.length > 0,
    // Shows display frames until `until`, every `interval` ms.
    frames(until, interval) {
      let shown = 0;
      while (now + interval <= until + 1e-6) {
        now += interval;
        const due = waiting;
        waiting = [];
        ++frame;
        for (const callback of due) callback(now);
        ranBy[frame] = Module.zerritFrames;
        ++shown;
      }
      beat = now;
      return shown;
    },
    // Shows `count` display frames on beats `interval` ms apart, the page called `late[i]` ms
    // after each, as browsers call it a little after the display's beat, by more or less.
    framesOffBeat(count, interval, late) {
      for (let i = 0; i < count; ++i) {
        beat += interval;
        now = Math.max(now, beat + late[i % late.length]);
        const due = waiting;
        waiting = [];
        for (const callback of due) callback(now);
      }
    },
    // A region of the canvas as base64 RGBA.
    region(x, y, w, h) {
      const data = readBack(x, y, w, h);
      return btoa(String.fromCharCode.apply(null, data));
    },
    // Time passes without display frames, as while the page is out of sight.
    jump(by) {
      now += by;
      beat += by;
    },
    // The page goes out of sight or comes back, as the browser tells it.
    hide(hidden) {
      Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
      Object.defineProperty(document, 'visibilityState', {value: hidden ? 'hidden' : 'visible',
                                                          configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    },
    ran: () => Module.zerritFrames || 0,
    // The canvas's pixels as base64 RGBA.
    pixels() {
      const canvas = document.getElementById('zerrit');
      const data = readBack(0, 0, canvas.width, canvas.height);
      let text = '';
      for (let at = 0; at < data.length; at += 0x8000) {
        text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
      }
      return btoa(text);
    },
    line: () => document.getElementById('zerrit-line').hidden ? '' :
                document.getElementById('zerrit-line').textContent,
  };
}

// The picture as RGBA bytes, with a few questions to ask of it.
class Picture {
  constructor(rgba) { this.rgba = rgba; }
  at(x, y) {
    const i = (y * WIDTH + x) * 4;
    return [this.rgba[i], this.rgba[i + 1], this.rgba[i + 2], this.rgba[i + 3]];
  }
  count(colour, [x0, y0, w, h]) {
    let n = 0;
    for (let y = y0; y < y0 + h; ++y) {
      for (let x = x0; x < x0 + w; ++x) {
        const [r, g, b] = this.at(x, y);
        if (r === colour[0] && g === colour[1] && b === colour[2]) ++n;
      }
    }
    return n;
  }
  // The top row of a colour within columns, or null.
  top(colour, [x0, w]) {
    for (let y = 100; y < HEIGHT; ++y) {
      if (this.count(colour, [x0, y, w, 1]) === w) return y;
    }
    return null;
  }
  same(other, area) {
    const [x0, y0, w, h] = area;
    for (let y = y0; y < y0 + h; ++y) {
      const start = (y * WIDTH + x0) * 4;
      if (Buffer.compare(this.rgba.subarray(start, start + w * 4),
                         other.rgba.subarray(start, start + w * 4)) !== 0) {
        return false;
      }
    }
    return true;
  }
}

// A screenshot's pixels: Chromium's PNGs are 8-bit RGB or RGBA, not interlaced.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.equal(body[8], 8, 'bit depth');
      channels = {2: 3, 6: 4}[body[9]];
      assert.ok(channels && body[12] === 0, 'colour type or interlace');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, rgb = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? row[i - channels] : 0, up = previous[i];
      const corner = i >= channels ? previous[i - channels] : 0;
      const paeth = () => {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        return pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      };
      const add = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      row[i] = (row[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) row.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = row;
  }
  return {width, height, rgb};
}

// What the browser shows: the picture at the largest scale that fits, centred between black
// bars, with nothing but the game's four colours (a smoothing scale would blend them).
function checkLetterboxed(shot, what) {
  const {width, height, rgb} = shot;
  const scale = Math.min(width / WIDTH, height / HEIGHT);
  const [w, h] = [WIDTH * scale, HEIGHT * scale];
  const [x0, y0] = [(width - w) / 2, (height - h) / 2];
  const colour = (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)];
  let foreign = 0, barred = 0;
  const palette = [[0, 0, 0], [255, 255, 255], [255, 0, 0], [0, 0, 255]];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const c = colour(x, y);
      if (!palette.some((p) => p[0] === c[0] && p[1] === c[1] && p[2] === c[2])) ++foreign;
      const inside = x >= Math.floor(x0) && x < Math.ceil(x0 + w) && y >= Math.floor(y0) &&
                     y < Math.ceil(y0 + h);
      if (!inside && (c[0] || c[1] || c[2])) ++barred;
    }
  }
  assert.equal(foreign, 0, `pixels of blended colours ${what}`);
  assert.equal(barred, 0, `pixels drawn on the black bars ${what}`);
  const at = (x, y) => colour(Math.floor(x0 + x * scale), Math.floor(y0 + y * scale));
  assert.deepEqual(at(5, 250), BLUE, `the blue paddle at its place ${what}`);
  assert.deepEqual(at(1275, 250), RED, `the red paddle at its place ${what}`);
  assert.deepEqual(at(640, 85), [0, 0, 0], `the band ${what}`);
  assert.deepEqual(at(640, 96.5), WHITE, `the separator ${what}`);
}

const BLUE = [0, 0, 255], RED = [255, 0, 0], WHITE = [255, 255, 255];
const FIELD = [0, 100, WIDTH, 620];

let server, browser, address;
const REPLAYS = mkdtempSync(join(tmpdir(), 'zerrit-replays-'));
const served = [];  // each request the server answered: its path and status

before(async () => {
  server = createServer((request, response) => {
    let name = new URL(request.url, 'http://here').pathname.slice(1) || 'index.html';
    // The same folder with its font missing.
    const fontless = name.startsWith('fontless/');
    if (fontless) name = name.slice('fontless/'.length);
    try {
      if (fontless && name === 'SigmaFive.otf') throw new Error('no font here');
      // Replays the tests recorded, as if beside the page.
      const from = name.endsWith('.zrp') ? REPLAYS : FOLDER;
      const body = readFileSync(join(from, name.replace(/\.\./g, '')));
      response.writeHead(200, {'Content-Type': TYPES[extname(name)] || 'application/octet-stream'});
      response.end(body);
      served.push([name, 200]);
    } catch {
      response.writeHead(404);
      response.end();
      served.push([name, 404]);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
  // Sound only from a gesture, as browsers on the desktop have it.
  browser = await chromium.launch({executablePath: '/usr/bin/chromium',
                                   args: ['--no-sandbox',
                                          '--autoplay-policy=document-user-activation-required']});
});

after(async () => {
  await browser?.close();
  rmSync(REPLAYS, {recursive: true, force: true});
  server?.close();
});

// A page of the game at a seed, started and shown its first display frame; `scripts` run in
// the page before its own, after the test's clock.
async function openGame(seed, page = `${address}index.html`, scripts = []) {
  const context = await browser.newContext({viewport: {width: WIDTH, height: HEIGHT}});
  const tab = await context.newPage();
  const errors = [], warnings = [], printed = [];
  tab.on('pageerror', (error) => errors.push(String(error)));
  tab.on('console', (message) => {
    if (message.type() === 'log') printed.push(message.text());
  });
  // Every page closes with none (a ScriptProcessorNode would be one: it is deprecated).
  tab.on('console', (message) => {
    if (message.type() === 'warning') warnings.push(message.text());
  });
  await tab.addInitScript(takeTheClock);
  for (const script of scripts) await tab.addInitScript(script);
  await tab.goto(`${page}${page.includes('?') ? '&' : '?'}seed=${seed}`);
  // Polled by a timer: the page's own animation frames are the test's.
  await tab.waitForFunction(() => window.zerritTest.asked() || window.zerritTest.line() !== '',
                            null, {polling: 50});
  const game = {
    tab, errors, context, printed,
    // Display frames at `hz` until the page's clock reads `until` ms.
    frames: (until, hz = 60) => tab.evaluate(([u, i]) => window.zerritTest.frames(u, i),
                                             [until, 1000 / hz]),
    picture: async () => new Picture(Buffer.from(await tab.evaluate(() => window.zerritTest.pixels()),
                                                 'base64')),
    line: () => tab.evaluate(() => window.zerritTest.line()),
    ran: () => tab.evaluate(() => window.zerritTest.ran()),
    now: () => tab.evaluate(() => performance.now()),
    sound: () => tab.evaluate(() => window.zerritTest.sound()),
    // The page closed, with no warning on its console (unless `warned` is null).
    close: async (warned = []) => {
      await context.close();
      if (warned) assert.deepEqual(warnings, warned, 'the console\'s warnings');
    },
  };
  await game.frames(STEP_MS, 120);  // the first display frame: the first frame of the game
  return game;
}

// The paths of the files in a folder and in the folders within it.
function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// A zip's files by name, stored or deflated as cmake -E tar writes them.
function readZip(path) {
  const zip = readFileSync(path);
  const end = zip.lastIndexOf(Buffer.from('PK\x05\x06', 'latin1'));
  assert.ok(end >= 0, `${path} has no end of its central directory`);
  const files = new Map();
  let at = zip.readUInt32LE(end + 16);
  for (let left = zip.readUInt16LE(end + 10); left > 0; --left) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50, `${path}: an entry of its central directory`);
    const method = zip.readUInt16LE(at + 10), size = zip.readUInt32LE(at + 20);
    const [nameLength, extraLength, commentLength] =
        [28, 30, 32].map((offset) => zip.readUInt16LE(at + offset));
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    const header = zip.readUInt32LE(at + 42);
    const start = header + 30 + zip.readUInt16LE(header + 26) + zip.readUInt16LE(header + 28);
    const data = zip.subarray(start, start + size);
    assert.ok(method === 0 || method === 8, `${name} packed by method ${method}`);
    if (!name.endsWith('/')) files.set(name, method === 8 ? inflateRawSync(data) : data);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return files;
}

// The Linux build's picture as RGB: its first frame, or the last of `frames` that end 1/120 s
// apart.
function linuxFirstFrame(seed, frames = 1) {
  const ppm = execFileSync(process.env.ZERRIT_FIRST_FRAME,
                           [String(seed), process.env.ZERRIT_FONT, String(frames)],
                           {env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy'},
                            maxBuffer: 8 << 20});
  const header = `P6\n${WIDTH} ${HEIGHT}\n255\n`;
  assert.equal(ppm.subarray(0, header.length).toString(), header);
  return ppm.subarray(header.length);
}

describe('the page', () => {
  test('the folder is small enough to download: the .wasm 1.5 MB at most, all of it 3 MB, 1.2 MB gzipped', () => {
    const all = filesUnder(FOLDER);
    const wasm = statSync(join(FOLDER, 'zerrit.wasm')).size;
    const total = all.reduce((sum, path) => sum + statSync(path).size, 0);
    const gzipped = all.reduce((sum, path) => sum + gzipSync(readFileSync(path), {level: 9}).length, 0);
    assert.ok(wasm <= 1.5e6, `the .wasm is ${wasm} bytes`);
    assert.ok(total <= 3e6, `the folder is ${total} bytes`);
    assert.ok(gzipped <= 1.2e6, `the folder is ${gzipped} bytes gzipped`);
  });

  test('the first frame is the Linux build\'s, pixel for pixel, served and from a disk', async () => {
    const single = 'file://' + join(FOLDER, '..', 'zerrit.html');
    for (const [seed, page] of [[4, `${address}index.html`], [11, `${address}index.html`],
                                [4, single]]) {
      const game = await openGame(seed, page);
      const web = await game.picture();
      const linux = linuxFirstFrame(seed);
      let different = 0, opaque = true;
      const box = [WIDTH, HEIGHT, -1, -1];
      for (let i = 0, j = 0; j < linux.length; i += 4, j += 3) {
        if (web.rgba[i] !== linux[j] || web.rgba[i + 1] !== linux[j + 1] ||
            web.rgba[i + 2] !== linux[j + 2]) {
          ++different;
          const x = (j / 3) % WIDTH, y = Math.floor(j / 3 / WIDTH);
          box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
          box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
        }
        if (web.rgba[i + 3] !== 255) opaque = false;
      }
      assert.equal(different, 0, `pixels unlike the Linux build's first frame at seed ${seed} in ` +
                                 `${page}, ` +
                                 `from (${box[0]}, ${box[1]}) to (${box[2]}, ${box[3]})`);
      assert.ok(opaque, 'a pixel the page would show through');
      assert.ok(web.count(BLUE, FIELD) === 1000 && web.count(RED, FIELD) === 1000,
                'both paddles drawn');
      assert.deepEqual(game.errors, []);
      await game.close();
    }
  });

  test('keys steer both paddles', async () => {
    const game = await openGame(4);
    await game.tab.keyboard.down('s');
    await game.tab.keyboard.down('ArrowUp');
    await game.frames(300);
    await game.tab.keyboard.up('s');
    await game.tab.keyboard.up('ArrowUp');
    await game.frames(400);
    const picture = await game.picture();
    // Two pixels a frame, for about 300 ms of 120 steps a second.
    const blue = picture.top(BLUE, [0, 10]), red = picture.top(RED, [1270, 10]);
    assert.ok(blue > 230 && blue < 290, `blue paddle moved down to ${blue}`);
    assert.ok(red > 110 && red < 170, `red paddle moved up to ${red}`);
    await game.close();
  });

  test('P pauses and resumes, and Space starts a new game after a loss', async () => {
    const game = await openGame(4);
    await game.frames(200);
    await game.tab.keyboard.press('p');
    await game.frames(300);
    const paused = await game.picture();
    await game.frames(1300);
    const still = await game.picture();
    assert.ok(paused.same(still, FIELD), 'the field moved while paused');
    await game.tab.keyboard.press('p');
    await game.frames(1500);
    assert.ok(!(await game.picture()).same(still, FIELD), 'the field stood still after P again');
    // Nobody plays: the first ball gets past a paddle within a few crossings.
    let lost = false;
    for (let until = 2000; until < 60000 && !lost; until += 2000) {
      await game.frames(until);
      lost = (await game.picture()).count(RED, [200, 340, 880, 40]) > 200;
    }
    assert.ok(lost, 'no lost banner');
    await game.tab.keyboard.press('Space');
    const at = await game.tab.evaluate(() => performance.now());
    await game.frames(at + 100);
    const again = await game.picture();
    assert.ok(again.count(RED, [200, 340, 880, 40]) === 0, 'the lost banner stayed after Space');
    assert.equal(again.top(BLUE, [0, 10]), 200, 'the new game\'s blue paddle at its start');
    await game.close();
  });

  test('what the steps of a display frame change is put on the canvas once, and nothing while nothing changes', async () => {
    const game = await openGame(4);
    const puts = () => game.tab.evaluate(() => window.zerritTest.puts());
    await game.tab.keyboard.down('s');  // the blue paddle moves as well as the ball
    await game.tab.evaluate(() => window.zerritTest.watchPuts());
    const shown = await game.frames((await game.now()) + 500);  // at 60 Hz: two steps each
    await game.tab.keyboard.up('s');
    const byFrame = new Map();
    for (const [frame, ...region] of await puts()) {
      byFrame.set(frame, [...(byFrame.get(frame) || []), region]);
    }
    assert.equal(byFrame.size, shown, 'display frames that showed nothing of the moving ball');
    for (const regions of byFrame.values()) {
      regions.forEach(([x, y, w, h], i) => {
        for (const [u, v, s, t] of regions.slice(i + 1)) {
          assert.ok(x + w <= u || u + s <= x || y + h <= v || v + t <= y,
                    `pixels put twice in one display frame: ${[x, y, w, h]} and ${[u, v, s, t]}`);
        }
      });
    }
    await game.tab.keyboard.press('p');
    await game.frames((await game.now()) + 100);  // the pause banner shown
    await game.tab.evaluate(() => window.zerritTest.watchPuts());
    await game.frames((await game.now()) + 2000);
    // The frame-rate label reads the steps a second, which a pause leaves at 120.
    assert.deepEqual(await puts(), [], 'the canvas written while the paused picture stood still');
    await game.close();
  });

  test('the rules step 120 times a second at 60 Hz and at 144 Hz, and owe nothing for a page out of sight', async () => {
    for (const hz of [60, 144]) {
      const game = await openGame(4);
      const [ran, at] = [await game.ran(), await game.now()];
      await game.frames(at + 10000, hz);
      const steps = (await game.ran()) - ran;
      assert.ok(Math.abs(steps - 1200) <= 1, `${steps} steps in 10 s at ${hz} Hz`);
      await game.tab.evaluate(() => window.zerritTest.jump(5000));
      const before = await game.ran();
      await game.frames((await game.now()) + 1000 / hz, hz);
      assert.ok((await game.ran()) - before <= 1, 'a burst of steps after 5 s without frames');
      await game.close();
    }
  });

  test('the frame-rate label reads the rules\' 120 steps a second at 60 Hz and at 144 Hz', async () => {
    // The band's corner, where only the frame-rate label is drawn, as the Linux build draws it
    // at 120 frames a second.
    const [x0, y0, w, h] = [0, 0, 120, 24];
    const linux = linuxFirstFrame(4, 30);
    const at120 = Buffer.alloc(w * h * 4);
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const from = ((y0 + y) * WIDTH + x0 + x) * 3, to = (y * w + x) * 4;
        linux.copy(at120, to, from, from + 3);
        at120[to + 3] = 255;
      }
    }
    // So some display frames run a step more than the one before, and some a step fewer.
    const late = [0.4, 2.9, 0.1, 1.8, 0, 2.6, 1.1];
    for (const hz of [60, 144]) {
      const game = await openGame(4);
      await game.tab.evaluate(([n, i, l]) => window.zerritTest.framesOffBeat(n, i, l),
                              [hz / 2, 1000 / hz, late]);
      // Each display frame's label, for a second, then again after 5 s without frames.
      for (const [when, frames] of [['playing', hz], ['after a time out of sight', hz / 2]]) {
        if (frames !== hz) await game.tab.evaluate(() => window.zerritTest.jump(5000));
        let unlike = 0;
        for (let frame = 0; frame < frames; ++frame) {
          const shown = await game.tab.evaluate(([i, l, area]) => {
            window.zerritTest.framesOffBeat(1, i, l);
            return window.zerritTest.region(...area);
          }, [1000 / hz, late.slice(frame % late.length), [x0, y0, w, h]]);
          if (Buffer.compare(Buffer.from(shown, 'base64'), at120) !== 0) ++unlike;
        }
        assert.equal(unlike, 0, `display frames at ${hz} Hz ${when} whose label is not FPS: 120`);
      }
      await game.close();
    }
  });

  test('the page going out of sight or losing the keyboard pauses the game', async () => {
    const away = {
      'out of sight': [() => window.zerritTest.hide(true), () => window.zerritTest.hide(false)],
      'the keyboard lost': [() => window.dispatchEvent(new FocusEvent('blur')),
                            () => window.dispatchEvent(new FocusEvent('focus'))],
    };
    for (const [what, [leave, come_back]] of Object.entries(away)) {
      const game = await openGame(4);
      await game.frames(500);
      await game.tab.evaluate(leave);
      await game.frames(1000);
      await game.tab.evaluate(come_back);
      await game.frames(1100);
      const paused = await game.picture();
      await game.frames(2000);
      assert.ok(paused.same(await game.picture(), FIELD), `the field moved after ${what}`);
      // The pause banner, white in the field's middle.
      assert.ok(paused.count(WHITE, [300, 390, 680, 40]) > 300, `no pause banner after ${what}`);
      await game.close();
    }
  });

  test('a font that does not load, or a browser without WebAssembly, is told in one line over the canvas', async () => {
    const cases = [
      [`${address}fontless/index.html`, [], /^zerrit: no font file SigmaFive\.otf beside the page: any OpenType or TrueType font file/],
      [`${address}index.html`, [() => { delete window.WebAssembly; }],
       /^zerrit: this browser does not run WebAssembly$/],
    ];
    for (const [page, scripts, told] of cases) {
      const game = await openGame(4, page, scripts);
      assert.match(await game.line(), told);
      assert.ok(await game.tab.isVisible('#zerrit-line'), 'the line is not shown');
      // What kept the game from starting is on the console too, the game's or its runtime's.
      await game.close(null);
    }
  });

  test('a resized window and fullscreen keep the picture letterboxed, and F11 comes back', async () => {
    const game = await openGame(4);
    await game.tab.keyboard.press('x');  // the first key, after which the page shows the picture alone
    await game.frames(100);
    const shot = async () => decodePng(await game.tab.screenshot());
    for (const [width, height] of [[1000, 1000], [1700, 600], [641, 361]]) {
      await game.tab.setViewportSize({width, height});
      await game.frames((await game.now()) + 100);
      checkLetterboxed(await shot(), `at ${width} x ${height}`);
    }
    await game.tab.setViewportSize({width: 900, height: 700});
    await game.tab.keyboard.press('F11');
    await game.frames((await game.now()) + 100);
    await game.tab.waitForFunction(() => document.fullscreenElement !== null, null, {polling: 50});
    const screen = await shot();
    checkLetterboxed(screen, 'fullscreen');
    await game.tab.keyboard.press('F11');
    await game.frames((await game.now()) + 100);
    await game.tab.waitForFunction(() => document.fullscreenElement === null, null, {polling: 50});
    checkLetterboxed(await shot(), 'after fullscreen');
    await game.close();
  });
  test('the sound starts at the first key and not before, served and from a disk, off the main thread, and the red return is heard on the right', async () => {
    const single = 'file://' + join(FOLDER, '..', 'zerrit.html');
    for (const page of [`${address}index.html`, single]) {
      const game = await openGame(4, page);
      // Nothing of the sound before a key: browsers warn of audio started without a gesture.
      await game.frames(500);
      assert.equal((await game.sound()).context, false,
                   `the sound started before a key in ${page}`);
      await listen(game, 'x');  // of no use to the game: the gesture browsers wait for
      const score = () => game.tab.evaluate(() => window.zerritTest.whites(420, 30, 360, 40));
      const before = await score();
      await game.frames(2300);  // the ball near the red paddle, its first return still to come
      // The score shows a return a frame after the rules decided it, and its sound started then:
      // what is heard counts from before the display frame before the one that shows it.
      let earlier = await heardSoFar(game);
      let returned = false;
      for (let frame = 0; frame < 400 && !returned; ++frame) {
        const beforeFrame = await heardSoFar(game);
        await game.frames((await game.now()) + 1000 / 60);
        returned = (await score()) !== before;
        if (!returned) earlier = beforeFrame;
      }
      assert.ok(returned, `no return by the red paddle in ${page}`);
      const [inLeft, inRight] = await heardSince(game, earlier, 0.3);
      assert.ok(inRight > 0.5, `the return is not heard (${inRight}) in ${page}`);
      assert.ok(inRight > 4 * inLeft,
                `the return is heard ${inLeft} left, ${inRight} right in ${page}`);
      // Web Audio's own nodes mix it, not a processor of the page's main thread.
      assert.equal((await game.sound()).processors, 0, `ScriptProcessorNodes in ${page}`);
      await game.close();
    }
  });

  test('a browser without Web Audio, or without an audio device it can open, plays silently', async () => {
    const browsers = {
      'without Web Audio': () => {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      },
      'without a device': () => {
        window.AudioContext = class {
          constructor() { throw new DOMException('no audio device', 'NotSupportedError'); }
        };
      },
    };
    for (const [what, script] of Object.entries(browsers)) {
      const game = await openGame(4, undefined, [script]);
      await game.tab.keyboard.press('x');
      await game.frames(3000);  // the red return, and bounces
      await game.tab.keyboard.press('y');
      await game.frames(4000);
      assert.deepEqual(game.errors, [], what);
      assert.ok((await game.ran()) >= 470, `${what}: the game stopped at frame ${await game.ran()}`);
      await game.close();
    }
  });
});

describe('what the page hands out and tells', () => {
  const single = () => 'file://' + join(FOLDER, '..', 'zerrit.html');

  test('the folder, its zip and the single page carry the licence of every part they hold', async () => {
    // Each part, what of the page it is, and words its licence has.
    const parts = [
      ['DejaVu', 'the font, SigmaFive.otf', 'Bitstream Vera'],
      ['Emscripten', 'the runtime and C library in zerrit.js and zerrit.wasm',
       'The Emscripten Authors'],
      ['FreeType', 'the font renderer in zerrit.wasm', 'The FreeType Project LICENSE'],
      ['HarfBuzz', 'the text shaper in zerrit.wasm', 'HarfBuzz is licensed'],
      ['SDL2', 'the media library in zerrit.wasm', 'Sam Lantinga'],
      ['SDL2_ttf', 'its text library in zerrit.wasm', 'Sam Lantinga'],
      ['Zerrit', 'the game', 'the Zerrit developers'],
    ];
    const dir = join(FOLDER, 'licenses');
    assert.deepEqual(readdirSync(dir).sort(), parts.map(([name]) => `${name}.txt`));
    const licences = new Map(parts.map(
        ([name]) => [`licenses/${name}.txt`, readFileSync(join(dir, `${name}.txt`), 'utf8')]));
    for (const [name, what, words] of parts) {
      assert.ok(licences.get(`licenses/${name}.txt`).includes(words),
                `licenses/${name}.txt, for ${what}, does not read "${words}"`);
    }
    assert.deepEqual(readFileSync(join(FOLDER, 'SigmaFive.otf')),
                     readFileSync(process.env.ZERRIT_FONT), 'the font is DejaVu Sans');

    // The zip holds the folder, file for file.
    const zipped = readZip(`${FOLDER}.zip`);
    const top = basename(FOLDER);
    const inFolder = filesUnder(FOLDER).map((path) => `${top}/${path.slice(FOLDER.length + 1)}`);
    assert.deepEqual([...zipped.keys()].sort(), inFolder.sort(), 'the zip\'s files');
    for (const path of filesUnder(FOLDER)) {
      assert.ok(zipped.get(`${top}/${path.slice(FOLDER.length + 1)}`).equals(readFileSync(path)),
                `${path} in the zip`);
    }

    // The single page, as the browser reads it: each licence in a comment named for it.
    const context = await browser.newContext();
    const tab = await context.newPage();
    await tab.goto(single());
    const comments = await tab.evaluate(() => {
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
      const found = [];
      while (walker.nextNode()) found.push(walker.currentNode.data);
      return found;
    });
    await context.close();
    const inPage = new Map(comments.flatMap((text) => {
      const named = /^ (licenses\/\S+)\n([\s\S]*)$/.exec(text);
      return named ? [[named[1], named[2]]] : [];
    }));
    assert.deepEqual([...inPage.keys()].sort(), [...licences.keys()], 'the single page\'s licences');
    for (const [name, text] of licences) {
      assert.equal(inPage.get(name), text, `${name} in the page`);
    }
  });

  test('the page asks for nothing it lacks, and its icon is the game\'s, served and from a disk', async () => {
    // The game's icon, the field in miniature: points of its 256-unit drawing and their colours.
    const drawing = [[28, 128, BLUE], [228, 128, RED], [128, 128, WHITE], [128, 40, [0, 0, 0]],
                     [72, 128, [0, 0, 0]], [28, 50, [0, 0, 0]], [4, 4, [0, 0, 0]]];
    for (const page of [`${address}index.html`, single()]) {
      served.length = 0;
      const game = await openGame(4, page);
      const href = await game.tab.evaluate(
          () => document.querySelector('link[rel~="icon"]')?.getAttribute('href'));
      if (page === single()) {
        assert.match(href ?? '', /^data:image\/png;base64,/,
                     'the single page\'s icon is not inside it');
      } else {
        // The browser asks for the icon after the page's own files: for the one named, or for
        // /favicon.ico when none is.
        const asked = () => served.some(([name]) => name === href || name === 'favicon.ico');
        for (const stuck = Date.now() + 30000; !asked();) {
          assert.ok(Date.now() < stuck, 'the browser asked for no icon');
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        assert.deepEqual(served.filter(([, status]) => status !== 200), [], 'requests not found');
      }
      const png = await game.tab.evaluate(async () => {
        const response = await fetch(document.querySelector('link[rel~="icon"]').href);
        return btoa(String.fromCharCode(...new Uint8Array(await response.arrayBuffer())));
      });
      const {width, height, rgb} = decodePng(Buffer.from(png, 'base64'));
      assert.ok(width === height && width >= 32, `an icon of ${width} x ${height}`);
      for (const [x, y, colour] of drawing) {
        const at = (Math.floor(y * height / 256) * width + Math.floor(x * width / 256)) * 3;
        assert.deepEqual([...rgb.subarray(at, at + 3)], colour,
                         `the icon at (${x}, ${y}) of 256 in ${page}`);
      }
      await game.close();
    }
  });

  test('the keys are told until the first key, below the picture or over it, and the field in play shows the game alone', async () => {
    const told = [['W / S', 'blue'], ['Up / Down', 'red'], ['Space', 'new game'], ['P', 'pause'],
                  ['M', 'sound'], ['F11', 'fullscreen']];
    // Window shapes: the picture's own, a tall one with room below the picture, a wide one.
    const shapes = [[1280, 720, false], [1000, 1000, true], [1700, 600, false]];
    for (const [width, height, room] of shapes) {
      const what = `at ${width} x ${height}`;
      const game = await openGame(4);
      await game.tab.setViewportSize({width, height});
      await game.frames(1000);  // nobody has pressed a key, and the ball is in play
      const controls = game.tab.locator('#zerrit-controls');
      assert.ok(await controls.isVisible(), `no controls shown before a key ${what}`);
      const text = (await controls.textContent()).replace(/\s+/g, ' ');
      for (const [key, does] of told) {
        assert.match(text, new RegExp(`${key} [^·]*${does}`), `${key} ${what}`);
      }
      const scale = Math.min(width / WIDTH, height / HEIGHT);
      const [x0, y0] = [(width - WIDTH * scale) / 2, (height - HEIGHT * scale) / 2];
      const box = await controls.boundingBox();
      const shot = decodePng(await game.tab.screenshot());
      let lit = 0;
      for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); ++y) {
        for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.width); ++x) {
          const at = (y * width + x) * 3;
          if (shot.rgb[at] || shot.rgb[at + 1] || shot.rgb[at + 2]) ++lit;
        }
      }
      assert.ok(lit > 500, `the controls drawn with ${lit} pixels on the screen ${what}`);
      if (room) {
        assert.ok(box.y >= y0 + HEIGHT * scale - 0.5,
                  `the controls over the picture ${what}, with room below it`);
      }

      // The first key, one of the game's own, sends them away.
      await game.tab.keyboard.press('ArrowDown');
      await game.frames((await game.now()) + 1000);
      assert.ok(!(await controls.isVisible()), `the controls stayed after the first key ${what}`);
      const playing = decodePng(await game.tab.screenshot());
      checkLetterboxed(playing, `in play ${what}`);
      if (scale === 1) {
        const picture = await game.picture();
        let unlike = 0;
        for (let i = FIELD[1] * WIDTH; i < WIDTH * HEIGHT; ++i) {
          if ([0, 1, 2].some((c) => picture.rgba[4 * i + c] !== playing.rgb[3 * i + c])) ++unlike;
        }
        assert.equal(unlike, 0, `pixels of the field on the screen unlike the game's ${what}`);
      }
      assert.deepEqual(game.errors, []);
      await game.close();
    }
  });
});

// Display frames until `frame` frames of the rules have run, the last few at 480 Hz: a
// quarter of a frame's time each, so that none runs two.
async function toFrame(game, frame) {
  const gap = frame - (await game.ran());
  if (gap > 10) await game.frames((await game.now()) + (gap - 5) * STEP_MS, 120);
  while ((await game.ran()) < frame) await game.frames((await game.now()) + STEP_MS / 4, 480);
  assert.equal(await game.ran(), frame, 'a display frame ran more than one frame');
}

// What each ear has heard so far, and how many seconds of sound the page has mixed.
const heardSoFar = async (game) => {
  const {heard, mixed} = await game.sound();
  return [...heard, mixed];
};

// What the right ear heard from the audio's frame `onset` on, once recorded: how long it
// sounded, at what pitch (by its sign changes), and how loud at its loudest.
async function recordedTone(game, onset, rate) {
  let samples;
  for (let stuck = Date.now() + 60000; !(samples = await game.tab.evaluate(
      (at) => window.zerritTest.blip(at), onset)).length;) {
    assert.ok(Date.now() < stuck, 'the tone was not recorded in a minute');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const loud = samples.flatMap((sample, at) => (Math.abs(sample) > 0.01 ? [at] : []));
  const [first, last] = [loud[0], loud.at(-1)];
  let changes = 0;
  for (let at = first + 1; at <= last; ++at) changes += (samples[at - 1] < 0) !== (samples[at] < 0);
  const seconds = (last - first + 1) / rate;
  return {seconds, hertz: changes / 2 / seconds, peak: Math.max(...samples.map(Math.abs))};
}

// Presses a key that lets the sound start, and waits until the test hears what the page plays.
async function listen(game, key) {
  await game.tab.keyboard.press(key);
  await game.tab.waitForFunction(() => window.zerritTest.sound().listening, null, {polling: 50});
}

// What each ear has heard since `from`, once the page has mixed `seconds` more: it mixes in
// real time, later on a loaded machine. Sooner if `enough` holds for what was heard.
async function heardSince(game, from, seconds, enough = () => false) {
  const stuck = Date.now() + 60000;
  for (;;) {
    const now = await heardSoFar(game);
    const heard = [now[0] - from[0], now[1] - from[1]];
    if (now[2] >= from[2] + seconds || enough(heard)) return heard;
    assert.ok(Date.now() < stuck, `the page mixed ${now[2] - from[2]} s of sound in a minute`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// In the page before its scripts: controllers the test plugs in, works and takes out, as the
// browser's gamepads in their standard mapping (buttons 0 A, 1 B, 9 Start, 12 and 13 the D-pad's
// up and down; axis 1 the left stick, down positive). The browser tells a new one by an event
// and shows the state of all by navigator.getGamepads(), each with a timestamp that changes
// with its state.
function fakeGamepads() {
  const pads = [];
  let stamp = 0;
  const tell = (type, pad) => {
    const event = new Event(type);  // a GamepadEvent takes real gamepads only
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  Object.defineProperty(navigator, 'getGamepads', {value: () => [...pads], configurable: true});
  window.zerritPads = {
    plug(id) {
      const pad = {id, index: pads.length, connected: true, mapping: 'standard',
                   timestamp: ++stamp, axes: [0, 0, 0, 0],
                   buttons: Array.from({length: 17}, () => ({pressed: false, touched: false,
                                                             value: 0}))};
      pads.push(pad);
      tell('gamepadconnected', pad);
    },
    button(index, button, down) {
      pads[index].buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0};
      pads[index].timestamp = ++stamp;
    },
    axis(index, axis, value) {
      pads[index].axes[axis] = value;
      pads[index].timestamp = ++stamp;
    },
    unplug(index) {
      const pad = pads[index];
      pad.connected = false;
      pads[index] = null;  // the others keep their places
      tell('gamepaddisconnected', pad);
    },
  };
}

describe('the page\'s sound switches and its controllers', () => {
  const score = (game) => game.tab.evaluate(() => window.zerritTest.whites(420, 30, 360, 40));
  const lostBanner = async (game) => (await game.picture()).count(RED, [200, 340, 880, 40]) > 200;

  // Seed 4: the red paddle returns the first ball where it starts; blue, never moved, then
  // misses it. The sound plays from a first key of no use to the game.
  async function soundingGame() {
    const game = await openGame(4);
    await listen(game, 'x');
    return game;
  }

  test('M silences the sound until M again, a pause cuts the sound it falls on, and a blip is out within 30 ms of its frame', async (t) => {
    // The frame that shows the red return's score: the frame before decided it.
    let shown;
    {
      const game = await soundingGame();
      await toFrame(game, 240);
      const before = await score(game);
      for (let frame = 241; frame < 480 && !shown; ++frame) {
        await toFrame(game, frame);
        if ((await score(game)) !== before) shown = frame;
      }
      await game.close();
      assert.ok(shown, 'no return by the red paddle');
    }
    // A key taken by the frame after `at`: at 1 long before the return, at shown - 2 by the
    // frame that decides it and starts its sound.
    const cases = [
      {what: 'nothing pressed', at: shown - 2},
      {what: 'M long before it', key: 'm', at: 1},
      {what: 'M in its frame', key: 'm', at: shown - 2},
      {what: 'P in its frame', key: 'p', at: shown - 2},
    ];
    for (const {what, key, at} of cases) {
      const game = await soundingGame();
      await toFrame(game, at);
      if (key) await game.tab.keyboard.press(key);
      await toFrame(game, shown - 2);
      const before = await score(game);
      await heardSince(game, await heardSoFar(game), 0.15);  // what sounded before is over
      const from = await heardSoFar(game);
      await toFrame(game, shown);
      assert.notEqual(await score(game), before, `${what}: no return in the frame before ${shown}`);
      const [left, right] = await heardSince(game, from, 0.3);
      if (!key) {
        assert.ok(right > 0.5 && right > 4 * left, `${what}: the return heard ${left} left, ` +
                                                  `${right} right`);
        // Its blip starts at the end of the display frame that ran its frame, and its first
        // sample comes that soon in the audio's time; then the browser's own buffer before
        // its output (the sound device's latency is the system's, as a sound server's sink
        // is on the desktop).
        const {onsets, starts, rate, base} = await game.sound();
        const frame = await game.tab.evaluate((ran) => window.zerritTest.frameThatRan(ran),
                                              shown - 1);
        const started = starts.find((each) => each.frame === frame);
        assert.ok(started, `${what}: no blip started in display frame ${frame}: ` +
                           `${JSON.stringify(starts.slice(-3))}`);
        const onset = onsets.find((at) => at / rate >= started.time);
        assert.ok(onset !== undefined,
                  `${what}: no blip heard after its start at ${started.time} s`);
        const late = onset / rate - started.time + base;
        t.diagnostic(`web blip after its frame: ${(1000 * (late - base)).toFixed(1)} ms in the ` +
                     `audio, ${(1000 * late).toFixed(1)} ms with the browser's buffer`);
        assert.ok(late <= 0.030, `${what}: the blip ${1000 * late} ms after its frame`);
        // The desktop's return tone, made at the page's rate: 60 ms of 880 Hz at a quarter of
        // full scale, nine tenths of it in the right ear.
        const {seconds, hertz, peak} = await recordedTone(game, onset, rate);
        assert.ok(Math.abs(seconds - 0.060) < 0.001, `${what}: the blip lasts ${seconds} s`);
        assert.ok(Math.abs(hertz - 880) < 15, `${what}: the blip at ${hertz} Hz`);
        assert.ok(Math.abs(peak - 0.225) < 0.002, `${what}: the blip ${peak} loud on the right`);
        await game.close();
        continue;
      }
      assert.deepEqual([left, right], [0, 0], `${what}: the return heard`);
      await game.tab.keyboard.press(key);
      // Heard again: the loss's half-second sweep, in both ears.
      const again = await heardSoFar(game);
      for (let until = (await game.now()) + 2000; !(await lostBanner(game)); until += 2000) {
        assert.ok(until < 60000, `${what}: no loss`);
        await game.frames(until);
      }
      const loud = ([l, r]) => l > 100 && r > 100;
      const loss = await heardSince(game, again, 30, loud);
      assert.ok(loud(loss), `${what}: after ${key} again the loss heard ${loss} (left, right)`);
      await game.close();
    }
  });

  test('a game the Linux build recorded plays in the page to its last whole second, where it verifies', async () => {
    // Killed mid-run, as a crash leaves it: both builds play it to its last whole second,
    // checking every second's checksum on the way.
    copyFileSync(process.env.ZERRIT_FONT, join(REPLAYS, 'SigmaFive.otf'));
    const path = join(REPLAYS, 'killed.zrp');
    spawnSync(process.env.ZERRIT_BINARY, ['--record', path],
              {cwd: REPLAYS, timeout: 3000, killSignal: 'SIGKILL',
               env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy',
                     ZERRIT_SEED: '4'}});
    const verified = execFileSync(process.env.ZERRIT_BINARY, ['--verify', path]).toString();
    const frames = Number(/: (\d+) frames/.exec(verified)[1]);
    assert.ok(frames >= 120, verified);
    const game = await openGame(4, `${address}index.html?replay=killed.zrp`);
    await game.frames((frames / 120 + 2) * 1000, 120);
    assert.equal(await game.line(), '', 'nothing wrong told over the picture');
    assert.ok(game.printed.includes(
        `killed.zrp ends early: its game is kept up to frame ${frames}, its last whole second`),
              `the page's own lines: ${JSON.stringify(game.printed)}`);
    await game.close();
  });

  test('controllers steer, the first blue, the second red, a third in one\'s place; A, B or Start begin anew', async () => {
    const game = await openGame(4, undefined, [fakeGamepads]);
    const pads = (work, ...args) => game.tab.evaluate(work, args);
    const tops = async () => {
      const picture = await game.picture();
      return [picture.top(BLUE, [0, 10]), picture.top(RED, [1270, 10])];
    };
    const hold = async (ms) => game.frames((await game.now()) + ms);
    await pads(() => {
      for (let pad = 0; pad < 3; ++pad) window.zerritPads.plug('Zerrit pad (STANDARD GAMEPAD)');
    });
    await hold(100);
    // Each held for 300 ms, at two pixels a frame: about 70 pixels.
    const D_UP = 12, D_DOWN = 13;
    const moves = [
      {what: 'the first\'s D-pad down', pad: 0, button: D_DOWN, by: [70, 0]},
      // The left stick held up, then let go to its rest.
      {what: 'the second\'s stick up', pad: 1, axis: [-1, 0], by: [0, -70]},
      {what: 'the second\'s D-pad down', pad: 1, button: D_DOWN, by: [0, 70]},
      {what: 'the first\'s stick up, let go within a quarter', pad: 0, axis: [-0.9, 0.2],
       by: [-70, 0]},
      {what: 'the third\'s D-pad down, while it waits', pad: 2, button: D_DOWN, by: [0, 0]},
    ];
    const work = ({pad, button, axis}, on) => pads(([pad, button, axis, on]) => {
      if (axis) window.zerritPads.axis(pad, 1, axis[on ? 0 : 1]);
      else window.zerritPads.button(pad, button, on);
    }, pad, button, axis, on);
    const move = async ({what, by, ...input}) => {
      const start = await tops();
      await work(input, true);
      await hold(300);
      await work(input, false);
      await hold(200);
      const end = await tops();
      const moved = [end[0] - start[0], end[1] - start[1]];
      assert.ok(moved.every((pixels, side) => Math.abs(pixels - by[side]) <= 8),
                `${what} moved the paddles by ${moved}, not about ${by}`);
    };
    for (const each of moves) await move(each);

    // The first leaves with its D-pad held: its paddle stops, and the third steers it.
    await work({pad: 0, button: D_DOWN}, true);
    await hold(100);
    await pads(() => window.zerritPads.unplug(0));
    await hold(50);
    const [left] = await tops();
    await hold(300);
    assert.ok((await tops())[0] - left <= 2, 'the blue paddle moved on after its controller left');
    await move({what: 'the third\'s D-pad up, in the first\'s place', pad: 2, button: D_UP,
                by: [-70, 0]});

    // After a loss, a new game from A, B or Start of either, and not from X.
    const presses = [
      {what: 'X', pad: 1, button: 2, anew: false},
      {what: 'A', pad: 1, button: 0, anew: true},
      {what: 'B', pad: 2, button: 1, anew: true},
      {what: 'Start', pad: 1, button: 9, anew: true},
    ];
    for (const {what, anew, ...input} of presses) {
      for (let until = (await game.now()) + 2000; !(await lostBanner(game)); until += 2000) {
        assert.ok(until < 200000, `no loss before ${what}`);
        await game.frames(until);
      }
      await work(input, true);
      await hold(100);
      await work(input, false);
      await hold(100);
      const after = await game.picture();
      assert.equal(after.count(RED, [200, 340, 880, 40]) === 0, anew,
                   `the lost banner ${anew ? 'stayed' : 'went'} after ${what}`);
      if (anew) assert.equal(after.top(BLUE, [0, 10]), 200, `the blue paddle after ${what}`);
    }
    await game.close();
  });
});

// A game the Linux build records without a window, ended by `signal` once its file holds more
// than `bytes` (a second's entry is about ten): SIGTERM as a close ends it whole, SIGKILL cuts
// it as a crash does. Its path, and the frames --verify counts in it.
async function recordOnLinux(name, seed, bytes, signal) {
  copyFileSync(process.env.ZERRIT_FONT, join(REPLAYS, 'SigmaFive.otf'));
  const path = join(REPLAYS, name);
  const game = spawn(process.env.ZERRIT_BINARY, ['--record', path],
                     {cwd: REPLAYS, stdio: 'ignore',
                      env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy',
                            ZERRIT_SEED: String(seed)}});
  const ended = new Promise((resolve) => game.on('exit', resolve));
  for (let tries = 0; !(existsSync(path) && statSync(path).size > bytes); ++tries) {
    assert.ok(tries < 600 && game.exitCode === null, `${name} not recorded`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  game.kill(signal);
  await ended;
  const verified = execFileSync(process.env.ZERRIT_BINARY, ['--verify', path]).toString();
  return {path, frames: Number(/: (\d+) frames/.exec(verified)[1]), verified};
}

// Drops a file onto the page as the browser's own drag and drop does, and waits until the
// page has handed it to the game, or else told something over the picture.
async function dropFile(game, path) {
  const session = await game.context.newCDPSession(game.tab);
  const data = {items: [], files: [path], dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', {type, x: WIDTH / 2, y: HEIGHT / 2, data});
  }
  await session.detach();
  await game.tab.waitForFunction((name) => Module.FS.analyzePath(`/dropped/${name}`).exists ||
                                           window.zerritTest.line() !== '',
                                 basename(path), {polling: 50});
}

// Display frames at 120 Hz for the replay's frames and two seconds more; the game's loop has
// ended there, no display frame asked for.
async function playReplayOut(game, frames) {
  await game.frames((await game.now()) + (frames / 120 + 2) * 1000, 120);
  assert.equal(await game.tab.evaluate(() => window.zerritTest.asked()), false,
               'the page still runs frames after the replay\'s end');
}

// What the page shows and has printed once a replay given by its address has played out.
async function replayGivenByTheAddress(name, frames) {
  const game = await openGame(4, `${address}index.html?replay=${name}`);
  await playReplayOut(game, frames);
  const end = {picture: await game.picture(), line: await game.line(), printed: game.printed};
  await game.close();
  return end;
}

// The picture a replay ends on in the Linux build's window, read from an X window there.
function linuxWindowsLastPicture(path) {
  const out = join(REPLAYS, `${basename(path)}.ppm`);
  const e2e = new URL('../e2e/', import.meta.url).pathname;
  execFileSync('python3', [join(e2e, 'last_picture.py'), path, out],
               {cwd: e2e, stdio: 'inherit', timeout: 150000});
  const ppm = readFileSync(out);
  const rgb = ppm.subarray(ppm.indexOf('\n') + 1), rgba = Buffer.alloc(WIDTH * HEIGHT * 4, 255);
  for (let i = 0; i < WIDTH * HEIGHT; ++i) rgb.copy(rgba, 4 * i, 3 * i, 3 * i + 3);
  return new Picture(rgba);
}

// The frame-rate label (FPS: at the top left) tells how fast each system ran the frames, not
// the game: everything else of the picture is compared.
const BUT_THE_FRAME_RATE = [[100, 0, WIDTH - 100, 24], [0, 24, WIDTH, HEIGHT - 24]];

describe('replays beside the page and dropped onto it', () => {
  test('a replay the Linux build recorded ends on the page on the picture its window ends on', async () => {
    // Past the loss, which the lost banner shows, and cut: the page plays its whole seconds.
    const {path, frames} = await recordOnLinux('lost.zrp', 3, 60, 'SIGKILL');
    const onLinux = linuxWindowsLastPicture(path);
    const onThePage = await replayGivenByTheAddress('lost.zrp', frames);
    assert.equal(onThePage.line, '', 'nothing wrong told over the picture');
    assert.ok(onThePage.printed.includes(
        `lost.zrp ends early: its game is kept up to frame ${frames}, its last whole second`),
              `the page's lines: ${JSON.stringify(onThePage.printed)}`);
    assert.ok(onThePage.picture.count(RED, [200, 300, 880, 120]) > 0, 'the lost banner');
    for (const area of BUT_THE_FRAME_RATE) {
      assert.ok(onThePage.picture.same(onLinux, area), `the page's picture differs in ${area}`);
    }
  });

  test('the game played by keys to level 2 on Linux ends on the page on its Linux window\'s picture', async () => {
    const folder = process.env.ZERRIT_LEVEL_2_GAME;
    const recorded = JSON.parse(readFileSync(join(folder, 'level-2.json')));
    const path = join(REPLAYS, 'level-2.zrp');
    copyFileSync(join(folder, 'level-2.zrp'), path);
    const frames = Number(/^(\d+) frames/.exec(recorded.verified)[1]);
    const onLinux = linuxWindowsLastPicture(path);
    const onThePage = await replayGivenByTheAddress('level-2.zrp', frames);
    assert.equal(onThePage.line, '', 'nothing wrong told over the picture');
    assert.deepEqual(onThePage.printed.filter((line) => line === 'level 2'),
                     recorded.said.split('\n').filter(Boolean), 'the same level-ups');
    for (const area of BUT_THE_FRAME_RATE) {
      assert.ok(onThePage.picture.same(onLinux, area), `the page's picture differs in ${area}`);
    }
  });

  test('a replay dropped onto the page plays as one its address gives, to the same picture and line', async () => {
    const {frames} = await recordOnLinux('dropped.zrp', 5, 60, 'SIGKILL');
    const given = await replayGivenByTheAddress('dropped.zrp', frames);
    const ending = `dropped.zrp ends early: its game is kept up to frame ${frames}, its last ` +
                   'whole second';
    assert.deepEqual(given.printed.filter((line) => line.includes('dropped.zrp')), [ending]);
    const ended = await recordOnLinux('ended.zrp', 6, 40, 'SIGTERM');
    const changed = join(REPLAYS, 'changed.zrp');
    const bytes = readFileSync(ended.path);
    bytes[bytes.length - 3] ^= 1;  // in the last checksum
    writeFileSync(changed, bytes);
    // Onto a game in play, served and on the single page from a disk (which can fetch no
    // replay beside it), onto the picture a replay ended on, onto one whose replay was found
    // to differ: each ends as the replay given by the address does.
    const cases = [
      {what: 'onto a game in play', page: `${address}index.html`, frames: 200},
      {what: 'onto the single page from a disk',
       page: 'file://' + join(FOLDER, '..', 'zerrit.html'), frames: 200},
      {what: 'after a replay\'s end', page: `${address}index.html?replay=ended.zrp`,
       frames: ended.frames + 240},
      {what: 'after a replay that differs', page: `${address}index.html?replay=changed.zrp`,
       frames: ended.frames + 240,
       told: 'zerrit: changed.zrp: the game played differs from the recorded one by frame'},
    ];
    for (const {what, page, frames: before, told} of cases) {
      const game = await openGame(4, page);
      await game.frames(before / 120 * 1000, 120);
      const toldFirst = await game.line();
      if (told) assert.ok(toldFirst.startsWith(told), `${what}: ${toldFirst}`);
      await dropFile(game, join(REPLAYS, 'dropped.zrp'));
      await playReplayOut(game, frames);
      assert.equal(await game.line(), '', `${what}: a line over the picture`);
      assert.deepEqual(game.printed.filter((line) => line.includes('dropped.zrp')), [ending],
                       what);
      assert.ok((await game.picture()).same(given.picture, [0, 0, WIDTH, HEIGHT]),
                `${what}: the picture differs from the one the address's replay ends on`);
      await game.close(told ? [toldFirst] : []);
    }
  });

  test('a file dropped that is no replay is told in one line, as the desktop tells it', async () => {
    const recorded = await recordOnLinux('good.zrp', 7, 40, 'SIGTERM');
    const good = readFileSync(recorded.path);
    const cases = [
      {what: 'not a replay', name: 'notes.txt', bytes: Buffer.from('level 2\n')},
      {what: 'a byte changed in a checksum', name: 'spoilt.zrp',
       bytes: Buffer.concat([good.subarray(0, -3), Buffer.from([good.at(-3) ^ 1]),
                             good.subarray(-2)])},
    ];
    for (const {what, name, bytes} of cases) {
      writeFileSync(join(REPLAYS, name), bytes);
      const desktop = spawnSync(process.env.ZERRIT_BINARY, ['--replay', name],
                                {cwd: REPLAYS, encoding: 'utf8', timeout: 60000,
                                 env: {...process.env, SDL_VIDEODRIVER: 'dummy',
                                       SDL_AUDIODRIVER: 'dummy'}});
      assert.equal(desktop.status, 1, `${what}: ${desktop.stderr}`);
      const [line, ...more] = desktop.stderr.split('\n').filter(Boolean);
      assert.deepEqual(more, [], `${what}: the desktop's lines`);
      const game = await openGame(4);
      await game.frames(1000, 120);
      await dropFile(game, join(REPLAYS, name));
      await playReplayOut(game, recorded.frames);  // the page plays nothing more after it
      assert.equal(await game.line(), line, what);
      await game.close([line]);  // where the page's lines go too
    }
    // A file of gigabytes is refused by its size, before the page reads any of it.
    const huge = join(REPLAYS, 'huge.zrp');
    writeFileSync(huge, '');
    truncateSync(huge, 4 * 1024 ** 3);  // of zeros, taking no disk
    const hugeGame = await openGame(4);
    await hugeGame.frames(1000, 120);
    await dropFile(hugeGame, huge);
    assert.equal(await hugeGame.line(),
                 'zerrit: huge.zrp: 4294967296 bytes, more than any replay holds');
    await hugeGame.close();
    // A folder is nothing the page can read: told by its name, in one line, as the browser
    // words it.
    const folder = join(REPLAYS, 'a folder');
    mkdirSync(folder);
    const game = await openGame(4);
    await game.frames(1000, 120);
    await dropFile(game, folder);
    const told = await game.line();
    assert.match(told, /^zerrit: a folder: [^\n]+$/);
    await game.close();
  });
});
