// The companion panel: frames its sections in one fixed order around the held snapshot.
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { MailScene } from '../characters';
import { useLettersState } from '../letters/state';
import type { ControlMessage } from '../control-sender';
import type { Snapshot } from '../relay/snapshot';
import { memoView } from '../memo';
import { controlFailureText } from '../relay/errors';
import { actionSend, dndSet, nativeToggle } from '../relay/builders';
import type { CareAction } from '../relay/labels';
import { isLetter } from '../relay/record-rules';
import { answerOf, failureMessage } from '../shell';
import { useSnapshot } from '../relay/subscription';
import { CareCard as CareCardView } from './CareCard';
import { defaultPanelDeps } from './deps';
import type { PanelDeps } from './deps';
import { useSettingsFrameState } from './frame-state';
import { Header as HeaderView } from './Header';
import { MessageBox as MessageBoxView } from './MessageBox';
import { DEFAULT_PROFILE, usePanelNative } from './native';
import { PairingSection as PairingSectionView, pairingReads } from './PairingSection';
import { PanelFooter as PanelFooterView } from './PanelFooter';
import { partnerReachable } from './partner';
import { PeerCard as PeerCardView, peerCardReads } from './PeerCard';
import { receiptsInOrder } from './receipts';
import { ReceiptsList as ReceiptsListView } from './ReceiptsList';
import { memoSection } from './section-memo';
import { panelSlots } from './slots';
import type { PanelSections } from './section-props';
import './panel.css';

// The frame's own parts render again only when what they are handed changes: a publish
// that brings a new pairing code renders the pairing section and little else.
const Header = memoView(HeaderView);
const PeerCard = memoSection(PeerCardView, { reads: peerCardReads });
const MailScenes = memoView(MailScene);
const MessageBox = memoView(MessageBoxView);
const CareCard = memoView(CareCardView);
const PairingSection = memoSection(PairingSectionView, { reads: pairingReads });
const ReceiptsList = memoView(ReceiptsListView);
const PanelFooter = memoView(PanelFooterView);

export interface PanelPageProps {
  deps?: PanelDeps;
  sections?: PanelSections;
}

export function PanelPage({ deps: given, sections = panelSlots }: PanelPageProps) {
  // Fixed for the page's life: the subscription and the listeners are made once.
  const [deps] = useState(() => given ?? defaultPanelDeps());
  const snapshot = useSnapshot(deps);
  const native = usePanelNative(deps);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [careExpanded, setCareExpanded] = useState(false);
  const [codeEntry, setCodeEntry] = useState('');
  const settings = useSettingsFrameState(snapshot, native.profileName);
  const letters = useLettersState(snapshot, native.profileName, deps);

  // A native command's failure stays in the message box until the user's next action here,
  // as the manager's texts stay until its next control message: the manager's own retries
  // publish often and must not wipe it before it is read.
  const [commandFailure, setCommandFailure] = useState('');

  // What the user opened or caused is brought into view: the settings the gear opens, and
  // the message box when it answers the user's last message or native command (the export's
  // path shows there, far above the button that asked for it).
  const main = useRef<HTMLElement>(null);
  const held = useRef(snapshot);
  held.current = snapshot;
  const sentWith = useRef<Snapshot | null>(null);
  const reveal = (selector: string, block: ScrollLogicalPosition) =>
    main.current?.querySelector(selector)?.scrollIntoView({ behavior: 'smooth', block });
  const revealMessage = () => reveal(':scope > [role=alert], :scope > [role=status]', 'nearest');
  useEffect(() => {
    // The first snapshot after a send carries the manager's answer to it.
    if (sentWith.current === null || sentWith.current === snapshot) return;
    sentWith.current = null;
    if (snapshot.error || snapshot.notice) revealMessage();
  }, [snapshot]);
  useEffect(() => {
    if (commandFailure) revealMessage();
  }, [commandFailure]);
  useEffect(() => {
    if (settingsOpen) reveal(':scope > .settings', 'start');
  }, [settingsOpen]);

  // Nothing waits for the outcome; a failing sender surfaces as an unhandled rejection,
  // which the script-error report picks up. The same functions on every render, so the
  // sections they are handed can skip renders; clearing a failure that is not there
  // changes no state.
  const send = useCallback(
    (message: ControlMessage) => {
      setCommandFailure('');
      sentWith.current = held.current;
      void deps.send(message);
    },
    [deps],
  );
  const callNative = useCallback(
    (cmd: string, args: Record<string, unknown>) => {
      setCommandFailure('');
      answerOf(() => deps.invoke(cmd, args)).catch((f: unknown) => setCommandFailure(controlFailureText(failureMessage(f))));
    },
    [deps],
  );
  const section = { snapshot, send, profileName: native.profileName, deps };
  const { StatusEditor, RoomPanel, Letters, Settings } = sections;
  const outbound = snapshot.outbound && isLetter(snapshot.outbound.kind) ? snapshot.outbound : null;
  const receipts = useMemo(() => receiptsInOrder(snapshot), [snapshot.receipts, snapshot.receiptOrder]);

  const { interactive, setInteractive } = native;
  const flipInteractive = useCallback(() => {
    const next = !interactive;
    setInteractive(next);
    if (deps.insideShell) callNative('interaction', { enabled: next });
  }, [interactive, setInteractive, callNative, deps]);
  const toggleSettings = useCallback(() => setSettingsOpen((open) => !open), []);
  const toggleCare = useCallback(() => setCareExpanded((open) => !open), []);
  const care = useCallback((action: CareAction) => send(actionSend({ id: deps.randomId(), kind: action.kind })), [send, deps]);
  const setDnd = useCallback((value: boolean) => send(dndSet(value)), [send]);
  const toggleVisible = useCallback(() => send(nativeToggle()), [send]);

  return (
    <main class="panel" ref={main}>
      <Header onGear={toggleSettings} />
      {!deps.insideShell && <p class="notice preview-notice">界面预览 · 联机和原生桌宠请在桌面应用中体验</p>}
      {native.profileName !== DEFAULT_PROFILE && <p class="dev-badge">隔离测试身份：{native.profileName}</p>}
      <PeerCard snapshot={snapshot} />
      <MailScenes mode="send" profile={snapshot.profile} event={outbound} />
      <MailScenes mode="receive" event={snapshot.delivery} />
      <p class="muted">关心TA，寄点心意，一起养宠物。需要时，让小助手递个台阶。</p>
      <StatusEditor {...section} />
      <MessageBox error={commandFailure || snapshot.error} notice={snapshot.notice} />
      {snapshot.paired ? (
        <>
          <CareCard
            reachable={partnerReachable(snapshot)}
            expanded={careExpanded}
            onToggle={toggleCare}
            onCare={care}
          />
          <RoomPanel {...section} letters={<Letters {...section} state={letters} />} />
        </>
      ) : (
        <PairingSection snapshot={snapshot} entry={codeEntry} onEntry={setCodeEntry} send={send} />
      )}
      <ReceiptsList rows={receipts} />
      <PanelFooter
        connected={snapshot.connected}
        dnd={snapshot.dnd}
        receive={snapshot.receive}
        interactive={interactive}
        onDnd={setDnd}
        onInteractive={flipInteractive}
        onToggleVisible={toggleVisible}
      />
      {settingsOpen && <Settings {...section} settings={settings} callNative={callNative} />}
      <p class="privacy">
        不监控屏幕、文件或键盘。关闭面板后桌宠仍运行，可从菜单栏退出。
        <br />
        纸条与绘画在服务信箱最多保留 7 天，尚未提供端到端加密。连接和错误诊断保留14天；每日活跃和功能类型次数汇总保留90天，不含私人正文。
      </p>
    </main>
  );
}
