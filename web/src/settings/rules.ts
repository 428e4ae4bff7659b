// The settings section's rules: report categories, the shortcut hint, where the pet's menu
// opens and when the relay address may be changed.
import { diagnosticCategories } from '../relay/labels';
import type { DiagnosticCategory } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';

export const DEFAULT_CATEGORY: DiagnosticCategory = 'other';

export const categoryLabels: Readonly<Record<DiagnosticCategory, string>> = {
  connection: '连接',
  message: '纸条 / 互动',
  game: '小游戏',
  display: '显示 / 形象',
  other: '其他',
};

export const categoryChoices = diagnosticCategories.map((key) => ({ key, label: categoryLabels[key] }));

export function isCategory(value: string): value is DiagnosticCategory {
  return (diagnosticCategories as readonly string[]).includes(value);
}

/** The key that brings back a click-through pet, as the platform writes it. */
export function shortcutText(platform: string): string {
  return platform.includes('Mac') ? '⌘⇧I' : 'Ctrl+Shift+I';
}

export function settingsHint(platform: string): string {
  return `可交互时右键小人即可设置心情、活动、透明度和隐藏。穿透后用菜单栏或${shortcutText(platform)} 恢复；隐藏后用菜单栏或系统托盘显示。`;
}

/** The pet menu opens under the button: its lower-left corner, in the window's logical pixels. */
export function menuPoint(rect: Pick<DOMRect, 'left' | 'bottom'>): { x: number; y: number } {
  return { x: rect.left, y: rect.bottom };
}

/** The manager refuses a new address while a pairing or a pairing request stands. */
export function serverChangeBlocked(snapshot: Pick<Snapshot, 'paired' | 'request'>): boolean {
  return Boolean(snapshot.paired || snapshot.request);
}

