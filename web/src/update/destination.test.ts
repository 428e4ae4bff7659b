import { describe, expect, it } from 'vitest';
import { DOWNLOAD_PAGE, updateAddressAllowed, updateDestinationAllowed } from './destination';

const good = 'https://relay.lumoth.app/downloads/updates/lumoth-0.9.0-linux-x86_64.tar.gz';

describe('download addresses', () => {
  it.each([
    [good, true],
    ['https://relay.lumoth.app:443/downloads/updates/x.tar.gz', true],
    ['HTTPS://RELAY.LUMOTH.APP/downloads/updates/x.tar.gz', true],
    ['https://relay.lumoth.app/downloads/updates/', true],
    ['https://relay.lumoth.app/downloads/updates/sub/x.tar.gz', true],
    ['https://relay.lumoth.app/downloads/updates/x?', true], // an empty query
    ['https://relay.lumoth.app/downloads/updates/x#', true], // an empty fragment
    ['https://relay.lumoth.app/downloads/updates/x?v=1', false],
    ['https://relay.lumoth.app/downloads/updates/x#top', false],
    ['https://user@relay.lumoth.app/downloads/updates/x', false],
    ['https://:pw@relay.lumoth.app/downloads/updates/x', false],
    ['https://user:pw@relay.lumoth.app/downloads/updates/x', false],
    ['https://relay.lumoth.app:8443/downloads/updates/x', false],
    ['https://relay.lumoth.app:80/downloads/updates/x', false],
    ['http://relay.lumoth.app/downloads/updates/x', false],
    ['https://evil.example/downloads/updates/x', false],
    ['https://relay.lumoth.app.evil.example/downloads/updates/x', false],
    ['https://evil.example#@relay.lumoth.app/downloads/updates/x', false],
    ['https://relay.lumoth.app/downloads/x', false],
    ['https://relay.lumoth.app/downloads/updates', false],
    ['https://relay.lumoth.app/Downloads/updates/x', false],
    ['https://relay.lumoth.app/downloads/updates/../x', false],
    ['https://relay.lumoth.app/downloads/updates/%2e%2e/x', false],
    ['https://relay.lumoth.app/other/../downloads/updates/x', true], // the parser resolves the dots
    ['/downloads/updates/x', false],
    ['relay.lumoth.app/downloads/updates/x', false],
    ['', false],
    ['undefined', false],
  ])('%s → %s', (address, allowed) => {
    expect(updateAddressAllowed(address)).toBe(allowed);
  });
});

describe('the update destination check on a manifest', () => {
  const entry = (url: unknown) => ({ url, signature: 's' });
  it.each([
    ['one good entry', { platforms: { 'linux-x86_64': entry(good) } }, true],
    ['two good entries', { platforms: { 'linux-x86_64': entry(good), 'darwin-aarch64': entry(good) } }, true],
    ['no platforms', {}, false],
    ['empty platforms', { platforms: {} }, false],
    ['platforms an array', { platforms: [entry(good)] }, false],
    ['platforms null', { platforms: null }, false],
    ['platforms text', { platforms: good }, false],
    ['an entry null', { platforms: { 'linux-x86_64': entry(good), other: null } }, false],
    ['an entry text', { platforms: { 'linux-x86_64': good } }, false],
    ['an entry without url', { platforms: { 'linux-x86_64': { signature: 's' } } }, false],
    ['a numeric url', { platforms: { 'linux-x86_64': entry(443) } }, false],
    ['another platform elsewhere', { platforms: { 'linux-x86_64': entry(good), 'windows-x86_64': entry('https://cdn.example/downloads/updates/x') } }, false],
    ['another platform with a query', { platforms: { 'linux-x86_64': entry(good), x: entry(`${good}?a=1`) } }, false],
    ['a manifest that is null', null, false],
    ['a manifest that is an array', [], false],
  ])('%s', (_name, manifest, allowed) => {
    expect(updateDestinationAllowed(manifest)).toBe(allowed);
  });

  it('links the download page at the root of the same site', () => {
    const url = new URL(DOWNLOAD_PAGE);
    expect([url.origin, url.pathname, url.hash]).toEqual(['https://relay.lumoth.app', '/', '#download']);
  });
});
