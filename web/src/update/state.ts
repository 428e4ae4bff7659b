// The update controller's state and the texts the bar shows for it.

export type UpdatePhase = 'idle' | 'checking' | 'latest' | 'available' | 'downloading' | 'ready' | 'installing' | 'error';

export interface UpdateState {
  phase: UpdatePhase;
  /** Bytes received by the current download. */
  downloaded: number;
  /** The download's announced length. */
  total: number | null;
  version: string | null;
  notes: string | null;
  /** The user text of the last failure. */
  error: string | null;
}

export const initialUpdateState: UpdateState = {
  phase: 'idle',
  downloaded: 0,
  total: null,
  version: null,
  notes: null,
  error: null,
};

export const NOTES_LIMIT = 3000;

export const updateTexts = {
  label: '应用更新',
  checkFailed: '暂时无法检查更新，请检查网络后重试。',
  downloadFailed: '更新下载或签名校验未完成，请重试。当前版本仍可继续使用。',
  installFailed: '安装未完成，请重试下载，或从官网安装最新版。',
  untrusted: 'Untrusted update destination',
  versionPrefix: '版本 ',
  versionUnknown: '…',
  check: '检查更新',
  download: '下载更新',
  install: '安装并重启',
  progressLabel: '更新下载进度',
  downloadedPrefix: '已下载 ',
  verifyAfter: '· 下载后校验签名',
  ready: '更新已校验。选择方便的时候安装，重启后继续陪伴。',
  settings: '更新设置',
  settingsWithNotes: '与本次更新内容',
  autoSwitch: '自动检查并下载新版本',
  autoHint: '启动后及运行期间定时检查；安装前由你点击确认。已开始的下载会继续完成。',
  noChannel: '此版本没有更新渠道，不会检查或下载新版本。',
  site: '官网下载安装包',
} as const;

export function statusText(state: Pick<UpdateState, 'phase' | 'version'>): string {
  const version = state.version ?? '';
  switch (state.phase) {
    case 'idle':
      return '应用更新';
    case 'checking':
      return '正在检查更新…';
    case 'latest':
      return '已是最新版本';
    case 'available':
      return `发现新版本 ${version}`;
    case 'downloading':
      return `正在下载 ${version}…`;
    case 'ready':
      return `${version} 已下载，等待安装`;
    case 'installing':
      return '正在安装，请稍候…';
    case 'error':
      return '更新暂未完成';
  }
}

/** The release notes as shown: their first 3,000 UTF-16 code units; none when empty. */
export function cutNotes(notes: string | null | undefined): string | null {
  if (typeof notes !== 'string' || notes === '') return null;
  return notes.slice(0, NOTES_LIMIT);
}

const MEGABYTE = 1_048_576;

/** Bytes in MB with exactly one decimal. */
export function megabytes(bytes: number): string {
  return (bytes / MEGABYTE).toFixed(1);
}

/** "已下载 1.5 MB / 3.0 MB · 下载后校验签名", without the total while it is unknown. */
export function downloadedLine(state: Pick<UpdateState, 'downloaded' | 'total'>): string {
  const total = state.total === null ? '' : ` / ${megabytes(state.total)} MB`;
  return `${updateTexts.downloadedPrefix}${megabytes(state.downloaded)} MB${total} ${updateTexts.verifyAfter}`;
}

/** The bar stands out while an update is on its way or a step failed. */
export function hasUpdate(phase: UpdatePhase): boolean {
  return phase === 'available' || phase === 'downloading' || phase === 'ready' || phase === 'error';
}
