// Failure codes and the sentences the user sees for them.

/** Failures of the shared room, its AI assistant and the shared pet. */
export const roomErrorRows: ReadonlyArray<readonly [string, string]> = [
  ['FEATURE_RETIRED', '这项功能已收起，请更新到精简版后使用聊天、宠物与我们'],
  ['AI_NO_CONTEXT', '还没有可整理的共同聊天，先聊一点你们的小事吧'],
  ['AI_UNCONFIGURED', 'AI还没连接好，普通聊天和养成仍可使用'],
  ['AI_PERMISSION', '需要双方开启聊天AI授权；破冰任务需要对方允许并接受'],
  ['AI_AUTH', 'AI连接验证失败，请联系群主'],
  ['AI_BALANCE', 'AI服务余额不足，请联系群主'],
  ['AI_RATE_LIMIT', 'AI服务繁忙，稍后再试'],
  ['AI_UNAVAILABLE', 'AI暂时连接不上，请稍后重试'],
  ['AI_RESPONSE_INVALID', 'AI这次没有正确完成回答，请重试'],
  ['AI_QUOTA', '今天的共同AI体验额度已用完'],
  ['AI_BUSY', '小助手正在处理，请稍等'],
  ['AI_CANCELLED', '授权或内容已改变，这次AI回答已取消'],
  ['ROOM_LIMIT', '记录已达上限，请先清理旧内容'],
  ['ROOM_INVALID', '这项操作已失效或不属于你'],
  ['PET_ALREADY_CARED', '今天已经做过这项照顾啦'],
];

export const mainErrorRows: ReadonlyArray<readonly [string, string]> = [
  ['UPDATE_REQUIRED', '请将两端应用与联机服务一起更新到 0.8.0'],
  ['UNAUTHORIZED', '身份验证失败'],
  ['NOT_PAIRED', '请先配对'],
  ['CODE_EXPIRED', '配对码无效或已过期'],
  ['WAITING', '已有等待确认的请求'],
  ['PAIRED', '设备已经配对'],
  ['REJECTED', '配对请求被拒绝'],
  ['OFFLINE', '对方离线，未发送'],
  ['UNAVAILABLE', '对方暂不接收互动'],
  ['RATE_LIMIT', '操作太频繁，请稍后再试'],
  ['INVALID', '内容或操作无效'],
  ['EXPIRED', '事件已过期'],
  ['REVOKED', '配对已解除'],
  ['CAPACITY', '服务繁忙，请稍后重试'],
  ['TIMEOUT', '未收到确认，请核实后再操作'],
  ['DISCONNECTED', '连接已断开，未自动重发'],
];

// Maps, so that names such as "constructor" never hit an inherited property.
const roomTable: ReadonlyMap<string, string> = new Map(roomErrorRows);
const table: ReadonlyMap<string, string> = new Map([...roomErrorRows, ...mainErrorRows]);

export const CONNECT_FALLBACK = '连接未完成，请检查服务并重试';
export const AUTH_FALLBACK = '身份验证失败';
export const ROOM_FALLBACK = '这次回答未完成，请稍后重试';

/** The text for a code, over both groups; undefined when the table has no such row. */
export function lookUpError(code: string): string | undefined {
  return table.get(code);
}

/** The text for a code among the room rows alone. */
export function lookUpRoomError(code: string): string | undefined {
  return roomTable.get(code);
}

/** A failed connection attempt: never the transport's own sentence. */
export function connectFailureText(error: string): string {
  return lookUpError(error) ?? CONNECT_FALLBACK;
}

/** The relay refused the opening auth message. */
export function authFailureText(code: string | undefined): string {
  return (code !== undefined ? lookUpError(code) : undefined) ?? AUTH_FALLBACK;
}

/** A failed control message: the table's text, else the code or sentence unchanged. */
export function controlFailureText(codeOrMessage: string): string {
  return lookUpError(codeOrMessage) ?? codeOrMessage;
}

/** The room's own failure, read with the room rows only. */
export function roomFailureText(code: string): string {
  return lookUpRoomError(code) ?? ROOM_FALLBACK;
}
