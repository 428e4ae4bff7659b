// Fixed value sets of the records and the words the user sees for them.

export const avatarKeys = ['cloud', 'cool-cat'] as const;
export const colorKeys = ['peach', 'sage', 'lavender'] as const;
export const moodKeys = ['normal', 'happy', 'sad', 'tired', 'miss'] as const;
export const activityKeys = ['free', 'focus', 'meeting', 'rest'] as const;
export const dayKindKeys = ['together', 'meet', 'birthday', 'anniversary'] as const;
export const remindDays = [0, 1, 3, 7] as const;

/** Every action kind in the protocol's order. */
export const actionKinds = [
  'pat',
  'miss',
  'water',
  'meal',
  'rest',
  'night',
  'drawing',
  'card',
  'card_reply',
  'hug',
  'hug_back',
  'poke',
  'poke_back',
  'note',
  'note_reply',
] as const;

export const receiptPhases = ['sending', 'stored', 'accepted', 'received', 'shown', 'failed'] as const;

export const strokeColors = ['#604c47', '#db867e', '#dfa955', '#89a48b', '#8999bb', '#fffaf3'] as const;
export const strokeWidths = [3, 7, 14, 28] as const;

export const petKinds = ['cat', 'dog'] as const;
export const petDecorations = ['none', 'collar', 'scarf'] as const;
export const petCareKinds = ['feed', 'play', 'clean', 'sleep'] as const;

export const taskPhases = ['draft', 'pending', 'active', 'declined', 'closed', 'agreed'] as const;
export const gamePhases = ['invited', 'playing', 'finished', 'declined', 'cancelled'] as const;

export const profileDurations = [30, 60, 120, 480] as const;
export const aiPurposes = ['memory', 'dates', 'recall'] as const;
export const diagnosticCategories = ['connection', 'message', 'game', 'display', 'other'] as const;
export const clientErrorCodes = ['CLIENT_ERROR', 'UNHANDLED_REJECTION'] as const;

export type AvatarKey = (typeof avatarKeys)[number];
export type ColorKey = (typeof colorKeys)[number];
export type MoodKey = (typeof moodKeys)[number];
export type ActivityKey = (typeof activityKeys)[number];
export type DayKind = (typeof dayKindKeys)[number];
export type RemindDays = (typeof remindDays)[number];
export type ActionKind = (typeof actionKinds)[number];
export type ReceiptPhase = (typeof receiptPhases)[number];
export type StrokeColor = (typeof strokeColors)[number];
export type StrokeWidth = (typeof strokeWidths)[number];
export type PetKind = (typeof petKinds)[number];
export type PetDecoration = (typeof petDecorations)[number];
export type PetCareKind = (typeof petCareKinds)[number];
export type TaskPhase = (typeof taskPhases)[number];
export type GamePhase = (typeof gamePhases)[number];
export type ProfileDuration = (typeof profileDurations)[number];
export type AiPurpose = (typeof aiPurposes)[number];
export type DiagnosticCategory = (typeof diagnosticCategories)[number];
export type ClientErrorCode = (typeof clientErrorCodes)[number];

export const moodLabels: Readonly<Record<MoodKey, string>> = {
  normal: '平常',
  happy: '开心',
  sad: '低落',
  tired: '疲惫',
  miss: '想你',
};

export const activityLabels: Readonly<Record<ActivityKey, string>> = {
  free: '有空',
  focus: '专注中',
  meeting: '会议中',
  rest: '休息中',
};

export const dayKindLabels: Readonly<Record<DayKind, string>> = {
  together: '在一起',
  meet: '下次见面',
  birthday: '生日',
  anniversary: '纪念日',
};

export const avatarLabels: Readonly<Record<AvatarKey, { readonly name: string; readonly line: string }>> = {
  cloud: { name: '奶油云朵', line: '柔软陪伴' },
  'cool-cat': { name: 'B · 高冷猫系', line: '冷淡外表，偷偷关心' },
};

export const colorLabels: Readonly<Record<ColorKey, string>> = {
  peach: '桃子奶油',
  sage: '鼠尾草绿',
  lavender: '薰衣草紫',
};

export type CareKind = 'hug' | 'pat' | 'miss' | 'water' | 'poke' | 'meal' | 'rest' | 'night';

export interface CareAction {
  readonly kind: CareKind;
  readonly icon: string;
  readonly label: string;
  readonly caption: string;
}

/** The gestures a user sends, in the order of the panel's care grid. */
export const careActions: readonly CareAction[] = [
  { kind: 'hug', icon: '♡', label: '抱抱', caption: '给你一个拥抱' },
  { kind: 'pat', icon: '☁', label: '摸摸头', caption: '今天也辛苦啦' },
  { kind: 'miss', icon: '♥', label: '想你了', caption: '探头看看你' },
  { kind: 'water', icon: '☕', label: '喝点水', caption: '递来一杯温水' },
  { kind: 'poke', icon: '☞', label: '戳戳', caption: '轻轻打个招呼' },
  { kind: 'meal', icon: '♧', label: '好好吃饭', caption: '再忙也要吃饭' },
  { kind: 'rest', icon: '☾', label: '歇一会儿', caption: '一起伸个懒腰' },
  { kind: 'night', icon: '✧', label: '晚安', caption: '今晚做个好梦' },
];
