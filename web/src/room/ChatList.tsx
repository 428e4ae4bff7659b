// The chat list: the room's chat, or the result of the last search or locate.
import { ShowMore, useShownPart } from '../panel/shown-part';
import { chatDelete } from '../relay/builders';
import type { ChatMessage } from '../relay/room-records';
import { ASSISTANT_SENDER } from '../relay/record-rules';
import { ConfirmButton } from './ConfirmButton';
import type { RoomView } from './context';
import { deletable, senderName } from './rules';
import { shortTimeText } from './time';

function MessageItem({ message, ctx }: { message: ChatMessage; ctx: RoomView }) {
  const { room } = ctx;
  const classes = ['room-message'];
  if (message.sender === room.self) classes.push('mine');
  if (message.sender === ASSISTANT_SENDER) classes.push('assistant');
  return (
    <article id={`message-${message.id}`} class={classes.join(' ')}>
      <small>
        <bdi>{senderName(message, room.self, ctx.snapshot.peerProfile?.nickname)}</bdi> · {shortTimeText(message.at)}
      </small>
      <p dir="auto">{message.text}</p>
      {message.citations.map((id, i) => (
        <button key={`${id}-${i}`} type="button" class="text-button" onClick={() => ctx.showMessage(id)}>
          查看引用消息 ↗
        </button>
      ))}
      {deletable(message, room.self) && (
        <ConfirmButton
          class="text-button"
          label="删除"
          message="删除这条消息？本次配对的AI历史回答也会一并清理。"
          disabled={ctx.disabled}
          onConfirm={() => ctx.send(chatDelete(message.id))}
        />
      )}
    </article>
  );
}

/** Messages rendered at first (the newest) and added by each "查看更早的消息". */
export const CHAT_STEP = 40;

export function ChatList({ ctx }: { ctx: RoomView }) {
  const searching = ctx.view.searchShown;
  const list = searching ? (ctx.room.search ?? []) : ctx.room.chat;
  const part = useShownPart(list.length, CHAT_STEP, searching ? 'search' : 'chat');
  return (
    <div class="room-chat" role="log" aria-label="双人聊天记录">
      {list.length === 0 ? (
        <p class="muted">{searching ? '还没有找到对应消息，或原消息已经删除、过期。' : '从今天的小事开始聊吧。'}</p>
      ) : (
        <>
          <ShowMore part={part} label="查看更早的消息" />
          {list.slice(list.length - part.count).map((m) => (
            <MessageItem key={m.id} message={m} ctx={ctx} />
          ))}
        </>
      )}
    </div>
  );
}
