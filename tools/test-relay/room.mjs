// The pair's shared room: consent, chat with search, the stand-in AI,
// memories, AI suggestions and icebreaker tasks.
import { randomUUID } from 'node:crypto';
import * as assistant from './assistant.mjs';
import { bool, oneOf, refuse, trimmed, uuid } from './checks.mjs';
import { petView } from './shared-pet.mjs';

export const CHAT_LIMIT = 1000;
export const CHAT_SHOWN = 40;
export const MEMORY_LIMIT = 30;
export const TASK_LIMIT = 20;
export const AI_DAILY_LIMIT = 20;
/** How long the stand-in "thinks", so that `busy` is seen by both partners. */
const AI_DELAY_MS = 150;

export function newRoom() {
  return { consent: {}, chat: [], memories: [], tasks: [], suggestions: {}, search: {}, busy: false, error: undefined, quota: { day: '', used: 0 }, invites: {}, pet: null };
}

const consentOf = (room, id) => room.consent[id] ?? { chatAI: false, tasks: false };
const gone = () => refuse('ROOM_INVALID');

function taskView(task, self) {
  const view = { id: task.id, mine: task.creator === self, phase: task.phase, goal: task.goal, at: task.at, turns: task.turns[self] ?? [], shares: task.shares };
  if (task.proposal) view.proposal = task.proposal;
  if (task.agreement !== undefined) view.agreement = task.agreement;
  return view;
}

/** The room as one partner sees it. */
export function roomView(pair, self, peerId, today) {
  const room = pair.room;
  const view = {
    self,
    mine: consentOf(room, self),
    peer: consentOf(room, peerId),
    aiReady: true,
    quota: { used: room.quota.day === today ? room.quota.used : 0, limit: AI_DAILY_LIMIT },
    busy: room.busy,
    chat: room.chat.slice(-CHAT_SHOWN),
    memories: room.memories,
    tasks: room.tasks.map((t) => taskView(t, self)),
  };
  if (room.error) view.error = room.error;
  if (room.search[self]) view.search = room.search[self];
  if (room.suggestions[self]?.length) view.suggestions = room.suggestions[self];
  if (room.pet) view.pet = petView(room.pet, self, today);
  return view;
}

/** The room's operations; `ctx` gives the clock, the relay day and the pushes. */
export function roomOps(ctx) {
  /** Takes one request of the shared AI allowance, or refuses. */
  function spendQuota(room) {
    const today = ctx.today();
    if (room.quota.day !== today) room.quota = { day: today, used: 0 };
    if (room.busy) refuse('AI_BUSY');
    if (room.quota.used >= AI_DAILY_LIMIT) refuse('AI_QUOTA');
    room.quota.used += 1;
  }

  /** Marks the room busy now and runs `work` a moment later, pushing both states. */
  function think(pair, work) {
    pair.room.busy = true;
    pair.room.error = undefined;
    ctx.later(AI_DELAY_MS, () => {
      pair.room.busy = false;
      work();
      ctx.pushPair(pair);
    });
  }

  const findTask = (room, id) => room.tasks.find((t) => t.id === id) ?? gone();

  return {
    'room.preferences': {
      fields: { chatAI: bool, tasks: bool },
      run(u, m, pair) {
        const room = pair.room;
        room.consent[u.id] = { chatAI: m.chatAI, tasks: m.tasks };
        if (!m.chatAI && room.busy) room.error = 'AI_CANCELLED';
        // No longer accepting tasks ends the invitations waiting for this user.
        if (!m.tasks) for (const t of room.tasks) if (t.phase === 'pending' && t.creator !== u.id) t.phase = 'closed';
      },
    },
    'chat.send': {
      fields: { id: uuid, text: trimmed(1, 2000) },
      run(u, m, pair) {
        const room = pair.room;
        if (room.chat.some((c) => c.id === m.id)) gone();
        if (room.chat.length >= CHAT_LIMIT) refuse('ROOM_LIMIT');
        room.chat.push({ id: m.id, sender: u.id, text: m.text, at: ctx.now(), citations: [] });
      },
    },
    'chat.delete': {
      fields: { id: uuid },
      run(u, m, pair) {
        const room = pair.room;
        const message = room.chat.find((c) => c.id === m.id) ?? gone();
        if (message.sender !== u.id && message.sender !== 'assistant') gone();
        // The AI's answers that quote it go with it, as do suggestions drawn from it.
        room.chat = room.chat.filter((c) => c.id !== m.id && !(c.sender === 'assistant' && c.citations.includes(m.id)));
        for (const id of Object.keys(room.suggestions)) room.suggestions[id] = room.suggestions[id].filter((s) => !s.sources.includes(m.id));
        for (const id of Object.keys(room.search)) room.search[id] = room.search[id].filter((c) => room.chat.includes(c));
      },
    },
    'chat.search': {
      fields: { query: trimmed(0, 100) },
      run(u, m, pair) {
        const q = m.query.toLowerCase();
        pair.room.search[u.id] = pair.room.chat.filter((c) => c.text.toLowerCase().includes(q)).slice(-CHAT_SHOWN);
      },
    },
    'chat.locate': {
      fields: { id: uuid },
      run(u, m, pair) {
        const chat = pair.room.chat;
        const i = chat.findIndex((c) => c.id === m.id);
        // A message that is gone finds nothing; the page says so.
        pair.room.search[u.id] = i < 0 ? [] : chat.slice(Math.max(0, i - 2), i + 3);
      },
    },
    'ai.assist': {
      fields: { purpose: oneOf(['memory', 'dates', 'recall']) },
      run(u, m, pair, peer) {
        const room = pair.room;
        if (!consentOf(room, u.id).chatAI || !consentOf(room, peer.id).chatAI) refuse('AI_PERMISSION');
        if (m.purpose !== 'recall' && !room.chat.some((c) => c.sender !== 'assistant')) refuse('AI_NO_CONTEXT');
        spendQuota(room);
        think(pair, () => {
          if (!consentOf(room, u.id).chatAI || !consentOf(room, peer.id).chatAI) {
            room.error = 'AI_CANCELLED';
            return;
          }
          const answer = assistant.assist(m.purpose, { chat: room.chat, memories: room.memories, today: ctx.today() });
          if (!answer) {
            room.error = 'AI_NO_CONTEXT';
            return;
          }
          if (room.chat.length < CHAT_LIMIT) room.chat.push({ id: randomUUID(), sender: 'assistant', text: answer.line, at: ctx.now(), citations: answer.citations });
          if (answer.suggestion) room.suggestions[u.id] = [...(room.suggestions[u.id] ?? []).filter((s) => s.kind !== answer.suggestion.kind), answer.suggestion];
        });
      },
    },
    'memory.propose': {
      fields: { text: trimmed(1, 300) },
      run(u, m, pair) {
        const room = pair.room;
        if (room.memories.length >= MEMORY_LIMIT) refuse('ROOM_LIMIT');
        room.memories.push({ id: randomUUID(), text: m.text, accepted: false, creator: u.id });
        const mine = room.suggestions[u.id];
        if (mine) room.suggestions[u.id] = mine.filter((s) => !(s.kind === 'memory' && s.text.trim() === m.text));
      },
    },
    'memory.accept': {
      fields: { id: uuid },
      run(u, m, pair) {
        const memory = pair.room.memories.find((x) => x.id === m.id) ?? gone();
        if (memory.accepted || memory.creator === u.id) gone();
        memory.accepted = true;
      },
    },
    'memory.delete': {
      fields: { id: uuid },
      run(u, m, pair) {
        const room = pair.room;
        if (!room.memories.some((x) => x.id === m.id)) gone();
        room.memories = room.memories.filter((x) => x.id !== m.id);
      },
    },
    'task.create': {
      fields: { goal: trimmed(1, 500) },
      run(u, m, pair) {
        const room = pair.room;
        if (room.tasks.length >= TASK_LIMIT) refuse('ROOM_LIMIT');
        room.tasks.unshift({ id: randomUUID(), creator: u.id, phase: 'draft', goal: m.goal, at: ctx.now(), turns: {}, shares: [] });
      },
    },
    'task.invite': {
      fields: { id: uuid, goal: trimmed(1, 500) },
      run(u, m, pair, peer) {
        const room = pair.room;
        const task = findTask(room, m.id);
        if (task.creator !== u.id || task.phase !== 'draft') gone();
        if (!consentOf(room, peer.id).tasks) refuse('AI_PERMISSION');
        if (room.invites[u.id] === ctx.today()) refuse('RATE_LIMIT'); // one invitation a day
        room.invites[u.id] = ctx.today();
        Object.assign(task, { goal: m.goal, phase: 'pending' });
      },
    },
    'task.respond': {
      fields: { id: uuid, accept: bool },
      run(u, m, pair) {
        const task = findTask(pair.room, m.id);
        if (task.creator === u.id || task.phase !== 'pending') gone();
        task.phase = m.accept ? 'active' : 'declined';
      },
    },
    'task.talk': {
      fields: { id: uuid, text: trimmed(1, 2000) },
      run(u, m, pair) {
        const room = pair.room;
        const task = findTask(room, m.id);
        const mayTalk = task.phase === 'active' || (task.phase === 'draft' && task.creator === u.id);
        if (!mayTalk) gone();
        spendQuota(room);
        const turns = (task.turns[u.id] ??= []);
        turns.push({ role: 'user', text: m.text });
        think(pair, () => turns.push({ role: 'assistant', text: assistant.talk(m.text) }));
      },
    },
    'task.share': {
      fields: { id: uuid, text: trimmed(1, 500) },
      run(u, m, pair) {
        const task = findTask(pair.room, m.id);
        if (task.phase !== 'active') gone();
        task.shares.push({ from: u.id, text: m.text });
      },
    },
    'task.agree': {
      fields: { id: uuid, text: trimmed(1, 300) },
      run(u, m, pair) {
        const task = findTask(pair.room, m.id);
        if (task.phase !== 'active') gone();
        if (task.proposal && task.proposal.from !== u.id && task.proposal.text === m.text) {
          Object.assign(task, { phase: 'agreed', agreement: m.text });
          delete task.proposal;
        } else {
          task.proposal = { from: u.id, text: m.text };
        }
      },
    },
    'task.close': {
      fields: { id: uuid },
      run(u, m, pair) {
        const task = findTask(pair.room, m.id);
        if (!['draft', 'pending', 'active'].includes(task.phase)) gone();
        task.phase = 'closed';
      },
    },
  };
}

/** `day.add` of a day suggestion takes that suggestion off the list. */
export function dropDaySuggestion(room, userId, added) {
  const mine = room.suggestions[userId];
  if (mine) room.suggestions[userId] = mine.filter((s) => !(s.kind === 'day' && s.day.date === added.date && s.day.title.trim() === added.title));
}

