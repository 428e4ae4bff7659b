// A STAND-IN for the room's AI service: a few fixed rules that restate what
// it was given. It never reaches the network; its only purpose is to let the
// room's AI paths be tried and tested with answers that can be predicted.

const cut = (text, max) => (text.length > max ? text.slice(0, max) : text);

/** The date `days` after `today` (YYYY-MM-DD). */
function later(today, days) {
  return new Date(Date.parse(`${today}T00:00:00Z`) + days * 86_400_000).toISOString().slice(0, 10);
}

/**
 * The answer to `ai.assist`: a chat line of the assistant, citing the latest
 * message, and one suggestion ("memory": the latest message as a memory;
 * "dates": a meeting a week after today; "recall": no suggestion, a reminder
 * of the first confirmed memory or of the latest message). Null when there
 * is no message to draw a memory or a day from.
 */
export function assist(purpose, { chat, memories, today }) {
  const latest = chat.filter((m) => m.sender !== 'assistant').at(-1);
  const sources = latest ? [latest.id] : [];
  if (!latest && purpose !== 'recall') return null; // the chat was emptied meanwhile
  if (purpose === 'memory') {
    const text = cut(`我们聊过：${latest.text}`, 300);
    return { line: `小助手整理了一条共同记忆建议：「${cut(latest.text, 60)}」`, citations: sources, suggestion: { kind: 'memory', text, sources } };
  }
  if (purpose === 'dates') {
    const day = { title: '一起见面', date: later(today, 7), kind: 'meet', annual: false, remind: 1 };
    return { line: `小助手建议把 ${day.date} 记成你们的见面日。`, citations: sources, suggestion: { kind: 'day', day, sources } };
  }
  const memory = memories.find((m) => m.accepted);
  const about = memory ? memory.text : latest ? latest.text : '你们最近的小事';
  return { line: `还记得吗：「${cut(about, 80)}」。可以从这里开口。`, citations: memory ? [] : sources, suggestion: null };
}

/** The assistant's turn in an icebreaker task's private talk. */
export function talk(text) {
  return `我听到你说：「${cut(text, 200)}」。试着先说出你的感受，再问问TA的想法。`;
}
