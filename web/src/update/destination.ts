// Where updates may come from: the default relay server's update folder, over https.

/** The default relay server; the same origin as the native update endpoint. */
export const DEFAULT_RELAY_ORIGIN = 'https://relay.lumoth.app';
export const UPDATE_FOLDER = '/downloads/updates/';
/** The download page on the relay server's site. */
export const DOWNLOAD_PAGE = `${DEFAULT_RELAY_ORIGIN}/#download`;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Whether one download address lies in the default relay server's update folder. */
export function updateAddressAllowed(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  // The origin covers the scheme, the host and the default port (":443" written out is the same origin).
  return (
    url.protocol === 'https:' &&
    url.origin === DEFAULT_RELAY_ORIGIN &&
    url.pathname.startsWith(UPDATE_FOLDER) &&
    url.username === '' &&
    url.password === '' &&
    url.search === '' &&
    url.hash === ''
  );
}

/**
 * The update destination check on the manifest as read: `platforms` must be a non-empty object and
 * every entry's `url` an allowed address. One bad entry refuses the whole update.
 */
export function updateDestinationAllowed(manifest: unknown): boolean {
  if (!isObject(manifest)) return false;
  const platforms = manifest.platforms;
  if (!isObject(platforms)) return false;
  const entries = Object.values(platforms);
  if (entries.length === 0) return false;
  return entries.every(
    (entry) => typeof entry === 'object' && entry !== null && updateAddressAllowed(String((entry as { url?: unknown }).url)),
  );
}
