// Installing the program: `cmake --install` into a staging prefix (with a
// space and shell characters in its path, which the desktop entry must
// quote), the installed files checked by the desktop's own validators, the
// installed program started from its desktop entry under Xvfb, and the
// Debian package's declared dependencies.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { buildDir, descendants, startDisplay, waitFor, xWindows } from '../e2e/harness.mjs';

const run = promisify(execFile);
const desktopId = 'app.lumoth.Lumoth';
const iconSizes = [16, 22, 24, 32, 48, 64, 128, 256, 512];

/** The keys of a desktop entry's [Desktop Entry] group. */
function desktopEntry(text) {
  const keys = {};
  for (const line of text.split('\n')) {
    const m = /^([A-Za-z0-9-]+)=(.*)$/.exec(line);
    if (m) keys[m[1]] = m[2];
  }
  return keys;
}

/** An Exec value as the desktop splits it into arguments. */
function execArguments(value) {
  // The key file's own escapes first, then the Exec quoting.
  const text = value.replace(/\\(.)/g, (_, c) => ({ s: ' ', n: '\n', t: '\t', r: '\r', '\\': '\\' })[c] ?? `\\${c}`);
  const args = [];
  let current = null;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      current ??= '';
      for (i++; text[i] !== '"'; i++) {
        if (i >= text.length) throw new Error(`unclosed quote in ${value}`);
        current += text[i] === '\\' ? text[++i] : text[i];
      }
    } else if (c === ' ') {
      if (current !== null) args.push(current);
      current = null;
    } else if (c === '%') {
      if (text[++i] !== '%') throw new Error(`field code %${text[i]} in ${value}`);
      current = (current ?? '') + '%';
    } else {
      current = (current ?? '') + c;
    }
  }
  if (current !== null) args.push(current);
  return args;
}

function pngHeader(file) {
  const bytes = fs.readFileSync(file);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), colourType: bytes[25] };
}

describe('the installed program', () => {
  let stage, prefix, entry;
  before(async () => {
    stage = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-install-'));
    prefix = path.join(stage, 'staged prefix $HOME "q"');
    await run('cmake', ['--install', buildDir, '--prefix', prefix]);
    entry = path.join(prefix, 'share/applications', `${desktopId}.desktop`);
  });
  // WebKit's helper processes may still be writing their caches as the program ends.
  after(() => fs.rmSync(stage, { recursive: true, force: true, maxRetries: 10 }));

  it('installs the shipped program, the desktop entry, the metainfo and every icon size', () => {
    assert.ok(fs.statSync(path.join(prefix, 'bin/lumoth')).mode & 0o111, 'bin/lumoth is executable');
    assert.ok(!fs.existsSync(path.join(prefix, 'bin/lumoth-test')), 'the test build stays out');
    assert.ok(fs.existsSync(entry));
    assert.ok(fs.existsSync(path.join(prefix, 'share/metainfo', `${desktopId}.metainfo.xml`)));
    for (const size of iconSizes) {
      const icon = path.join(prefix, `share/icons/hicolor/${size}x${size}/apps/${desktopId}.png`);
      assert.deepEqual(pngHeader(icon), { width: size, height: size, colourType: 6 }, icon);
    }
  });

  it('installs a program hardened as Debian builds desktop packages', async () => {
    const program = path.join(prefix, 'bin/lumoth');
    const read = async (tool, ...args) => (await run(tool, [...args, program], { maxBuffer: 64 << 20 })).stdout;
    const checks = [
      { what: 'a position-independent executable', tool: ['readelf', '-h', '-W'], holds: /Type:\s+DYN/ },
      { what: 'marked PIE', tool: ['readelf', '-d', '-W'], holds: /\(FLAGS_1\)\s+Flags:.*\bPIE\b/ },
      { what: 'full RELRO: bound at start', tool: ['readelf', '-d', '-W'], holds: /\(FLAGS\)\s+BIND_NOW/ },
      { what: 'full RELRO: a read-only segment after relocation', tool: ['readelf', '-l', '-W'], holds: /\bGNU_RELRO\b/ },
      { what: 'the stack protector', tool: ['nm', '-D'], holds: /^\s+U __stack_chk_fail\b/m },
      { what: 'fortified libc calls', tool: ['nm', '-D'], holds: /^\s+U __(?!stack_chk_fail)\w+_chk\b/m },
    ];
    for (const { what, tool, holds } of checks) assert.match(await read(...tool), holds, what);
  });

  it('passes desktop-file-validate and appstreamcli validate', async () => {
    const validated = await run('desktop-file-validate', [entry]);
    assert.equal(validated.stdout + validated.stderr, '');
    await run('appstreamcli', ['validate', '--no-net', '--strict', path.join(prefix, 'share/metainfo', `${desktopId}.metainfo.xml`)]);
    const metainfo = fs.readFileSync(path.join(prefix, 'share/metainfo', `${desktopId}.metainfo.xml`), 'utf8');
    assert.match(metainfo, new RegExp(`<launchable type="desktop-id">${desktopId}\\.desktop</launchable>`));
    assert.match(metainfo, /<release version="0\.8\.4"/);
  });

  it('names the installed program in Exec, without field codes', () => {
    const keys = desktopEntry(fs.readFileSync(entry, 'utf8'));
    assert.deepEqual(execArguments(keys.Exec), [path.join(prefix, 'bin/lumoth')]);
    assert.equal(keys.Icon, desktopId);
    assert.equal(keys.Type, 'Application');
  });

  it('starts from its desktop entry with --profile, with the three windows that StartupWMClass names', async (t) => {
    const keys = desktopEntry(fs.readFileSync(entry, 'utf8'));
    const [program, ...args] = [...execArguments(keys.Exec), '--profile', 'qa-b'];
    const home = path.join(stage, 'home');
    const profile = path.join(home, 'config/app.lumoth.desktop/qa-b');
    fs.mkdirSync(profile, { recursive: true });
    // The relay server on a closed loopback port: the shipped program has no
    // test overrides, and this one must look up no name.
    fs.writeFileSync(
      path.join(profile, 'settings.json'),
      JSON.stringify({ server: 'http://127.0.0.1:9', hidden: false, opacity: 1.0, interactive: true }),
    );
    const display = await startDisplay();
    t.after(() => display.stop());
    const proc = spawn(program, args, {
      cwd: home,
      env: {
        PATH: process.env.PATH,
        DISPLAY: display.name,
        HOME: home,
        XDG_CONFIG_HOME: path.join(home, 'config'),
        XDG_RUNTIME_DIR: home,
        WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      },
      stdio: 'ignore',
    });
    const exited = new Promise((resolve) => proc.once('exit', resolve));
    t.after(async () => {
      // WebKit's helper processes outlive the program briefly and still write
      // into the home folder; wait for them too before it is removed.
      const helpers = descendants(proc.pid).slice(1);
      proc.kill('SIGTERM');
      await exited;
      await waitFor(() => helpers.every((pid) => !fs.existsSync(`/proc/${pid}`)), { what: "WebKit's processes to end" });
    });

    const titles = ['联机管理', 'Lumoth', '桌宠'];
    const windows = await waitFor(
      async () => {
        const all = await xWindows(display);
        // The panel is the viewable "Lumoth"; an undocked tray icon bears the name too.
        const named = (title) => all.filter((w) => w.title === title);
        const ours = titles.map((title) => named(title).find((w) => w.state === 'IsViewable') ?? named(title)[0]);
        return ours.every(Boolean) && ours[1].state === 'IsViewable' ? ours : null;
      },
      { what: 'the three windows', timeout: 30000 },
    );
    for (const w of windows) {
      const { stdout } = await run('xprop', ['-display', display.name, '-id', w.id, 'WM_CLASS']);
      const [instance, cls] = [...stdout.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
      assert.ok([instance, cls].includes(keys.StartupWMClass), `${w.title}: WM_CLASS ${stdout.trim()} vs ${keys.StartupWMClass}`);
    }
    assert.ok(fs.existsSync(path.join(profile, 'settings.json')));
    assert.ok(!fs.existsSync(path.join(home, 'config/app.lumoth.desktop/default')), 'the default profile stays untouched');
  });
});

describe('the Debian package', () => {
  let out, deb;
  before(async () => {
    out = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-package-'));
    await run('cpack', ['-G', 'DEB', '--config', path.join(buildDir, 'CPackConfig.cmake'), '-B', out]);
    deb = path.join(out, 'lumoth_0.8.4_amd64.deb');
  });
  after(() => fs.rmSync(out, { recursive: true, force: true }));

  const field = (info, name) => new RegExp(`^ ${name}: (.*)$`, 'm').exec(info)?.[1];

  it('is lumoth 0.8.4 and depends on the packages of every library the program links, none for building', async () => {
    const { stdout: info } = await run('dpkg-deb', ['-I', deb]);
    assert.equal(field(info, 'Package'), 'lumoth');
    assert.equal(field(info, 'Version'), '0.8.4');
    assert.ok(field(info, 'Description'), 'a one-line summary');
    const depends = field(info, 'Depends').split(', ').map((d) => d.split(' ')[0]);
    assert.deepEqual(depends.filter((p) => /-dev$/.test(p)), []);
    for (const expected of [/^libgtk-3-0$/, /^libwebkit2gtk-4\.1-0$/, /^libayatana-appindicator3-1$/, /^libsodium\d+$/, /^libssl3$/, /^libbrotli1$/, /^libicu\d+$/, /^zlib1g$/, /^libc6$/, /^libstdc\+\+6$/]) {
      assert.ok(depends.some((p) => expected.test(p)), `${expected} in ${depends.join(', ')}`);
    }
    // Each library the program names (NEEDED) comes from a declared package.
    const { stdout: dynamic } = await run('readelf', ['-d', path.join(buildDir, 'lumoth')]);
    const needed = [...dynamic.matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
    assert.ok(needed.length >= 10, needed.join(' '));
    for (const library of needed) {
      const { stdout: owners } = await run('dpkg', ['-S', `*/${library}`]);
      const packages = owners.split('\n').filter(Boolean).map((line) => line.split(':')[0]);
      assert.ok(packages.some((p) => depends.includes(p)), `${library} (from ${packages.join(', ')}) in ${depends.join(', ')}`);
    }
  });

  it('holds the program under /usr with its desktop entry, metainfo and icons', async () => {
    const { stdout: list } = await run('dpkg-deb', ['-c', deb]);
    const files = list.split('\n').map((line) => line.split(/\s+/).at(-1)).filter((f) => f && !f.endsWith('/'));
    assert.deepEqual(files.filter((f) => !/^\.\/usr\/share\/icons\/hicolor\//.test(f)).sort(), [
      './usr/bin/lumoth',
      `./usr/share/applications/${desktopId}.desktop`,
      `./usr/share/metainfo/${desktopId}.metainfo.xml`,
    ]);
    assert.deepEqual(
      files.filter((f) => f.startsWith('./usr/share/icons/')).sort(),
      iconSizes.map((s) => `./usr/share/icons/hicolor/${s}x${s}/apps/${desktopId}.png`).sort(),
    );
    const unpacked = path.join(out, 'unpacked');
    await run('dpkg-deb', ['-x', deb, unpacked]);
    const keys = desktopEntry(fs.readFileSync(path.join(unpacked, `usr/share/applications/${desktopId}.desktop`), 'utf8'));
    assert.equal(keys.Exec, '/usr/bin/lumoth');
  });
});
