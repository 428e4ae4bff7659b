// The short time text of the room's views: "3/14 09:05" in local time.
const shortTime: Intl.DateTimeFormatOptions = { month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' };

export function shortTimeText(ms: number): string {
  return new Date(ms).toLocaleString('zh-CN', shortTime);
}
