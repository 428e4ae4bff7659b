// The memories block of the "我们" tab: AI suggestions to check, the shared memories, and the
// box that proposes a new one.
import { aiAssist, memoryAccept, memoryDelete, memoryPropose } from '../relay/builders';
import { MEMORY_TEXT_MAX } from '../relay/limits';
import type { Memory, Suggestion } from '../relay/room-records';
import { valueText } from '../common/value-text';
import { ConfirmButton } from './ConfirmButton';
import type { RoomView } from './context';
import { isBlank, memoryStateText, pendingMemory } from './rules';
import { SuggestionCard } from './SuggestionCard';

/** A card lives as long as its suggestion stays the same; twins are told apart by order. */
export function suggestionKeys(suggestions: readonly Suggestion[]): string[] {
  const seen = new Map<string, number>();
  return suggestions.map((s) => {
    const content = valueText(s);
    const n = seen.get(content) ?? 0;
    seen.set(content, n + 1);
    return `${content}#${n}`;
  });
}

function MemoryItem({ memory, ctx }: { memory: Memory; ctx: RoomView }) {
  const self = ctx.room.self;
  return (
    <article class="room-memory">
      <p dir="auto">{memory.text}</p>
      <small>{memoryStateText(memory, self)}</small>
      <div class="row">
        {!memory.accepted && memory.creator !== self && (
          <button type="button" disabled={ctx.disabled} onClick={() => ctx.send(memoryAccept(memory.id))}>
            我也记得
          </button>
        )}
        <ConfirmButton
          label="删除"
          message="删除这条共同记忆？"
          disabled={ctx.disabled}
          onConfirm={() => ctx.send(memoryDelete(memory.id))}
        />
      </div>
    </article>
  );
}

export function Memories({ ctx }: { ctx: RoomView }) {
  const { room, view, update } = ctx;
  const suggestions = room.suggestions ?? [];
  const keys = suggestionKeys(suggestions);
  return (
    <section class="room-memories">
      <h3>记得你们的事</h3>
      <p class="muted">只从最近40条共同聊天整理，不做通用问答。建议经你核对提交，再由对方确认。</p>
      <div class="row">
        <button type="button" disabled={!ctx.aiAvailable} onClick={() => ctx.send(aiAssist('memory'))}>
          整理喜好与约定
        </button>
        <button type="button" disabled={!ctx.aiAvailable} onClick={() => ctx.send(aiAssist('dates'))}>
          提取纪念日
        </button>
      </div>
      {suggestions.map((s, i) => (
        <SuggestionCard key={keys[i]} suggestion={s} ctx={ctx} />
      ))}
      <h3>我们都记得的小事</h3>
      <p class="muted">只有双方确认的记忆会提供给共同记忆与破冰AI，最多30条。任何一方都能删除。</p>
      {room.memories.map((m) => (
        <MemoryItem key={m.id} memory={m} ctx={ctx} />
      ))}
      <label for="room-memory-text">提议记住一件事</label>
      <textarea
        id="room-memory-text"
        maxLength={MEMORY_TEXT_MAX}
        placeholder="例如：我们都喜欢清淡一点的晚餐"
        value={view.memoryText}
        onInput={(e) => update({ memoryText: e.currentTarget.value })}
      />
      <div class="row">
        <button
          type="button"
          class="primary"
          disabled={ctx.disabled || isBlank(view.memoryText)}
          onClick={() => {
            update({ pendingMemory: pendingMemory(view.memoryText, room) });
            ctx.send(memoryPropose(view.memoryText));
          }}
        >
          请TA一起确认
        </button>
      </div>
    </section>
  );
}
