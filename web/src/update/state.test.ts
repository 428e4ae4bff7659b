import { describe, expect, it } from 'vitest';
import { cutNotes, downloadedLine, hasUpdate, megabytes, statusText } from './state';
import type { UpdatePhase } from './state';

describe('status texts', () => {
  it.each<[UpdatePhase, string]>([
    ['idle', '应用更新'],
    ['checking', '正在检查更新…'],
    ['latest', '已是最新版本'],
    ['available', '发现新版本 0.9.0'],
    ['downloading', '正在下载 0.9.0…'],
    ['ready', '0.9.0 已下载，等待安装'],
    ['installing', '正在安装，请稍候…'],
    ['error', '更新暂未完成'],
  ])('%s', (phase, text) => {
    expect(statusText({ phase, version: '0.9.0' })).toBe(text);
  });

  it.each<[UpdatePhase, boolean]>([
    ['idle', false],
    ['checking', false],
    ['latest', false],
    ['available', true],
    ['downloading', true],
    ['ready', true],
    ['installing', false],
    ['error', true],
  ])('%s stands out: %s', (phase, marked) => {
    expect(hasUpdate(phase)).toBe(marked);
  });
});

describe('release notes', () => {
  it('keeps the first 3,000 UTF-16 code units', () => {
    expect(cutNotes('记'.repeat(5000))).toBe('记'.repeat(3000));
    expect(cutNotes('a'.repeat(3000))).toHaveLength(3000);
    expect(cutNotes('😀'.repeat(2000))).toHaveLength(3000); // two units each
    expect(cutNotes('一\n二')).toBe('一\n二');
  });
  it.each([[null], [undefined], ['']])('%s is no notes', (notes) => {
    expect(cutNotes(notes)).toBeNull();
  });
});

describe('download figures', () => {
  it.each([
    [0, '0.0'],
    [1_572_864, '1.5'],
    [1_048_576, '1.0'],
    [52_428, '0.0'],
    [52_429, '0.1'],
    [104_857_600, '100.0'],
  ])('%d bytes are %s MB', (bytes, text) => {
    expect(megabytes(bytes)).toBe(text);
  });

  it('names the total only when it is known', () => {
    expect(downloadedLine({ downloaded: 1_572_864, total: null })).toBe('已下载 1.5 MB · 下载后校验签名');
    expect(downloadedLine({ downloaded: 1_572_864, total: 3_145_728 })).toBe('已下载 1.5 MB / 3.0 MB · 下载后校验签名');
  });
});
