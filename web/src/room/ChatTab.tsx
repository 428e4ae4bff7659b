// The chat tab's upper half: intro, search row, chat list, composer and the AI quota.
import { useRef } from 'preact/hooks';
import { chatSearch, chatSend } from '../relay/builders';
import { CHAT_TEXT_MAX, SEARCH_QUERY_MAX } from '../relay/limits';
import { ChatList } from './ChatList';
import type { RoomView } from './context';
import { chatOnItsWay, isBlank, quotaText } from './rules';

function SearchRow({ ctx }: { ctx: RoomView }) {
  const { view, update } = ctx;
  const search = () => {
    update({ searchShown: true });
    ctx.send(chatSearch(view.searchText));
  };
  return (
    <div class="row room-search">
      <input
        type="text"
        aria-label="搜索聊天记录"
        placeholder="搜索聊天关键词"
        maxLength={SEARCH_QUERY_MAX}
        value={view.searchText}
        onInput={(e) => update({ searchText: e.currentTarget.value })}
      />
      <button type="button" disabled={ctx.disabled} onClick={search}>
        搜索
      </button>
      {view.searchShown && (
        <button type="button" onClick={() => update({ searchShown: false })}>
          回到聊天
        </button>
      )}
    </div>
  );
}

function Composer({ ctx }: { ctx: RoomView }) {
  const { view, update } = ctx;
  const field = useRef<HTMLTextAreaElement>(null);
  const sendChat = () => {
    const now = ctx.newest();
    if (!now) return; // another pair's room by now
    // What the field holds: this render's copy of the text may lack the latest keys.
    const typed = field.current?.value ?? now.chatText;
    const text = typed.trim();
    if (text === '' || ctx.disabled || chatOnItsWay(now.pendingChat, typed)) return;
    const id = ctx.deps.randomId();
    update({ pendingChat: { id, text, typed, failed: false } });
    ctx.send(chatSend(id, text));
  };
  return (
    <form
      class="room-composer"
      onSubmit={(e) => {
        e.preventDefault();
        // Keys typed just before the click may still be on their way to the field.
        const arriving = ctx.deps.keysArrived();
        if (arriving) void arriving.then(sendChat);
        else sendChat();
      }}
    >
      <label for="room-chat-text">想说的话</label>
      <textarea
        id="room-chat-text"
        aria-label="聊天内容"
        maxLength={CHAT_TEXT_MAX}
        placeholder="今天有什么想和TA说的？"
        ref={field}
        value={view.chatText}
        onInput={(e) => update({ chatText: e.currentTarget.value })}
      />
      <div class="row">
        {/* Pressing it leaves the focus in the field: keys still on their way land there, not on the button. */}
        <button
          type="submit"
          class="primary"
          disabled={ctx.disabled || isBlank(view.chatText) || chatOnItsWay(view.pendingChat, view.chatText)}
          onMouseDown={(e) => e.preventDefault()}
        >
          发送
        </button>
      </div>
    </form>
  );
}

export function ChatTab({ ctx }: { ctx: RoomView }) {
  return (
    <>
      <p class="muted">聊今天的小事，寄一张纸条，或请小助手帮你重新开口。聊天保留90天、每对1000条，显示最近40条。</p>
      <SearchRow ctx={ctx} />
      <ChatList ctx={ctx} />
      <Composer ctx={ctx} />
      <p class="muted">{quotaText(ctx.room)}</p>
    </>
  );
}
