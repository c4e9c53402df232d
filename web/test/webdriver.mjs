// Debian's WebKitGTK (the engine of Safari) driven over classic WebDriver:
// WebKitWebDriver (webkit2gtk-driver) starts WebKitGTK's MiniBrowser for
// each session and takes plain HTTP commands. MiniBrowser has no headless
// mode, so the browser gets an X server of its own (Xvfb). A driver offers
// the same few steps as Firefox's (bidi.mjs).
import { spawn } from 'node:child_process';
import net from 'node:net';
import { setTimeout as pause } from 'node:timers/promises';

export const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Resolves to the first line a child writes to its standard output.
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    let said = '';
    child.stdout.on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) {
        resolve(said.slice(0, said.indexOf('\n')));
      }
    });
    child.on('exit', (code) => reject(new Error(`${what} ended (${code}) before it was ready`)));
  });
}

// A port no one listens on now.
function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves once something listens on port.
async function untilListening(port, child) {
  for (;;) {
    if (child.exitCode !== null) {
      throw new Error(`${WEBKIT_DRIVER} ended (${child.exitCode})`);
    }
    const up = await new Promise((resolve) => {
      const probe = net.connect(port, '127.0.0.1', () => {
        probe.end();
        resolve(true);
      }).on('error', () => resolve(false));
    });
    if (up) {
      return;
    }
    await pause(20); // the poll's interval, not a wait for anything
  }
}

// The X server and the driver: { newDriver(viewport), close() }; each
// driver is a session, a MiniBrowser of its own.
export async function launchWebKit() {
  const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '2000x1400x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const display = `:${await firstLine(x, 'Xvfb')}`;
  const port = await freePort();
  const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } });
  await untilListening(port, driver);
  const base = `http://127.0.0.1:${port}`;
  const sessions = new Set();
  return {
    display,
    pid: driver.pid,
    newDriver: async (viewport) => {
      const session = await webkitSession(base, viewport);
      sessions.add(session);
      const close = session.close;
      session.close = async () => {
        sessions.delete(session);
        await close();
      };
      return session;
    },
    close: async () => {
      for (const session of sessions) {
        await session.close();
      }
      for (const child of [driver, x]) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill();
        await ended;
      }
    },
  };
}

async function request(method, url, body) {
  const response = await fetch(url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const { value } = await response.json();
  if (!response.ok) {
    throw new Error(`WebDriver ${method} ${url}: ${value.error}: ${value.message}`);
  }
  return value;
}

// The script that runs a page function (its text, taking one argument) and
// hands its value or its failure back.
const RUN = `const done = arguments[arguments.length - 1];
Promise.resolve().then(() => (0, eval)('(' + arguments[0] + ')')(arguments[1]))
  .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;

async function webkitSession(base, viewport) {
  const created = await request('POST', `${base}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
  });
  const url = `${base}/session/${created.sessionId}`;
  await request('POST', `${url}/timeouts`, { script: 120_000, pageLoad: 60_000 });
  const call = async (source, arg) => {
    const result = await request('POST', `${url}/execute/async`, { script: RUN, args: [source, JSON.stringify(arg ?? null)] });
    if (result.error !== undefined) {
      throw new Error(`in the page: ${result.error}`);
    }
    return result.value;
  };
  // The window's outer size is what WebDriver sets: grown by what the
  // window's frame takes, measured once.
  const setViewport = async ({ width, height }) => {
    await request('POST', `${url}/window/rect`, { width, height });
    const inner = JSON.parse(await call('() => JSON.stringify([innerWidth, innerHeight])'));
    await request('POST', `${url}/window/rect`, { width: 2 * width - inner[0], height: 2 * height - inner[1] });
  };
  await setViewport(viewport);
  return {
    engine: 'webkit',
    goto: (address) => request('POST', `${url}/url`, { url: address }),
    call,
    actions: (actions) => request('POST', `${url}/actions`, { actions }),
    release: () => request('DELETE', `${url}/actions`),
    setViewport,
    close: () => request('DELETE', url),
  };
}
