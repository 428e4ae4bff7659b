// The chat tab's upper half: intro, search row, chat list, composer and the AI quota.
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
  const sendChat = () => {
    const text = view.chatText.trim();
    if (text === '' || ctx.disabled || chatOnItsWay(view.pendingChat, view.chatText)) return;
    const id = ctx.deps.randomId();
    update({ pendingChat: { id, text, typed: view.chatText, failed: false } });
    ctx.send(chatSend(id, text));
  };
  return (
    <form
      class="room-composer"
      onSubmit={(e) => {
        e.preventDefault();
        sendChat();
      }}
    >
      <label for="room-chat-text">想说的话</label>
      <textarea
        id="room-chat-text"
        aria-label="聊天内容"
        maxLength={CHAT_TEXT_MAX}
        placeholder="今天有什么想和TA说的？"
        value={view.chatText}
        onInput={(e) => update({ chatText: e.currentTarget.value })}
      />
      <div class="row">
        <button type="submit" class="primary" disabled={ctx.disabled || isBlank(view.chatText) || chatOnItsWay(view.pendingChat, view.chatText)}>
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
