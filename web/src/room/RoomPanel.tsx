// The room panel: the pair's shared room in three tabs. It keeps no room data of its own;
// everything shown comes from the snapshot's `room`, every action is a control message.
import { useEffect } from 'preact/hooks';
import { partnerStatusText } from '../panel/partner';
import type { RoomPanelProps, SectionProps } from '../panel/section-props';
import { roomFailureText } from '../relay/errors';
import { chatLocate } from '../relay/builders';
import type { Room } from '../relay/room-records';
import type { Snapshot } from '../relay/snapshot';
import { ChatTab } from './ChatTab';
import { ConsentFold } from './ConsentFold';
import type { RoomView } from './context';
import { Icebreaker } from './Icebreaker';
import { Memories } from './Memories';
import { useRoomNavigate } from './navigate';
import { emptyRoomParts } from './parts';
import type { RoomParts } from './parts';
import { aiAvailable, chatEchoed, chatSendFailed, invitationPending, memoryProposed, roomTabs, unreadLetter } from './rules';
import type { RoomTab } from './rules';
import { useRoomViewState } from './view-state';
import type { RoomViewState, UpdateView } from './view-state';
import './room.css';

export interface RoomPanelViewProps extends RoomPanelProps {
  /** The sections built elsewhere that sit in the pet and we tabs. */
  parts?: Partial<RoomParts>;
}

function Tabs({ tab, invited, update }: { tab: RoomTab; invited: boolean; update: UpdateView }) {
  return (
    <nav class="room-tabs" aria-label="小空间导航">
      {roomTabs.map(([key, label]) => (
        <button key={key} type="button" class={tab === key ? 'selected' : undefined} onClick={() => update({ tab: key })}>
          {key === 'chat' && invited ? `${label} · 新邀请` : label}
        </button>
      ))}
    </nav>
  );
}

/**
 * The echo checks: my sent chat message back in the chat clears the composer, and my
 * proposed memory back in the room clears the proposal box, each unless typed in since.
 * Typing alone never clears: an input method passes through texts that may be memories.
 * A snapshot that shows the send's own failure instead lets the sent chat text go again.
 */
function clearingPatch(view: RoomViewState, room: Room | undefined, snapshot: Snapshot): Partial<RoomViewState> | null {
  const patch: Partial<RoomViewState> = {};
  if (view.pendingChat && room && chatEchoed(view.pendingChat, room)) {
    if (view.chatText === view.pendingChat.typed) patch.chatText = '';
    patch.pendingChat = null;
  } else if (view.pendingChat && !view.pendingChat.failed && chatSendFailed(snapshot, view.pendingChat)) {
    patch.pendingChat = { ...view.pendingChat, failed: true };
  }
  if (view.pendingMemory && room && memoryProposed(view.pendingMemory, room)) {
    if (view.memoryText === view.pendingMemory.text) patch.memoryText = '';
    patch.pendingMemory = null;
  }
  return Object.keys(patch).length > 0 ? patch : null;
}

function RoomCard({ ctx, parts, letters, section }: { ctx: RoomView; parts: RoomParts; letters: RoomPanelProps['letters']; section: SectionProps }) {
  const { room, view, update, snapshot } = ctx;
  const tab = view.tab;
  const { SharedPet, Weather, CardGame, Days } = parts;
  return (
    <section id="room" class="card room-panel">
      <p class="eyebrow">把日常，也放在一起</p>
      <h2>我们的小空间</h2>
      <Tabs tab={tab} invited={invitationPending(room.tasks)} update={update} />
      {room.busy && (
        <p class="notice" role="status">
          小助手正在认真想，稍等一下…
        </p>
      )}
      {room.error !== undefined && (
        <p class="error" role="alert">
          {roomFailureText(room.error)}
        </p>
      )}
      {tab === 'chat' && <ChatTab ctx={ctx} />}
      {tab === 'we' && (
        <>
          <ConsentFold ctx={ctx} />
          <Days {...section} />
          <Memories ctx={ctx} />
        </>
      )}
      {tab === 'chat' && <Icebreaker ctx={ctx} />}
      {tab === 'pet' && (
        <>
          <SharedPet {...section} disabled={ctx.disabled} />
          <Weather {...section} />
          <details class="room-game">
            <summary>一起玩一局默契翻牌</summary>
            <CardGame {...section} />
          </details>
        </>
      )}
      {tab === 'chat' && <LettersFold snapshot={snapshot} view={view} update={update} letters={letters} />}
    </section>
  );
}

type LettersFoldProps = Pick<RoomView, 'snapshot' | 'view' | 'update'> & { letters: RoomPanelProps['letters'] };

function LettersFold({ snapshot, view, update, letters }: LettersFoldProps) {
  return (
    <details class="ritual-mail" open={view.lettersOpen} onToggle={(e) => update({ lettersOpen: e.currentTarget.open })}>
      <summary>写纸条 / 画一画 · 信箱{unreadLetter(snapshot) ? ' · 有未读心意' : ''}</summary>
      {letters}
    </details>
  );
}

/**
 * No room while the connection is down: the connection's reset took it, not an older relay.
 * The card says so in the status line's words and keeps the letters fold in its place.
 */
function OfflineCard(props: LettersFoldProps) {
  return (
    <section id="room" class="card room-panel">
      <p class="eyebrow">把日常，也放在一起</p>
      <h2>我们的小空间</h2>
      <p class="muted">{partnerStatusText(props.snapshot)}</p>
      <LettersFold {...props} />
    </section>
  );
}

export function RoomPanel({ parts: given, letters, ...section }: RoomPanelViewProps) {
  const { snapshot, send, deps } = section;
  const [view, update, newest] = useRoomViewState(snapshot.paired?.id ?? '');
  useRoomNavigate(deps, update);

  const room = snapshot.room;
  // At every snapshot and every change of the proposal text.
  useEffect(() => {
    const patch = clearingPatch(view, room, snapshot);
    if (patch) update(patch);
  }, [snapshot, view.memoryText]);

  if (!snapshot.paired) return null;
  if (!room && !snapshot.connected) return <OfflineCard snapshot={snapshot} view={view} update={update} letters={letters} />;
  if (!room) {
    // Connected, and the relay's state holds no room: a relay without it.
    return (
      <section id="room" class="card room-panel">
        <h2>我们的小空间</h2>
        <p class="muted">聊天、AI与养宠物需要新版联机服务；当前连接的服务还未提供这些功能。</p>
      </section>
    );
  }
  const ctx: RoomView = {
    snapshot,
    room,
    send,
    deps,
    view,
    update,
    newest,
    disabled: !snapshot.connected,
    aiAvailable: aiAvailable(snapshot, room),
    showMessage: (id) => {
      update({ tab: 'chat', searchShown: true });
      send(chatLocate(id));
    },
  };
  return <RoomCard ctx={ctx} parts={{ ...emptyRoomParts, ...given }} letters={letters} section={section} />;
}
