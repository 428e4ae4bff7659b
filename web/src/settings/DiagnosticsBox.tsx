// "问题反馈": a problem number from the relay, and the local diagnostics file, which can be
// exported even when the connection is down.
import { useState } from 'preact/hooks';
import type { ControlMessage } from '../control-sender';
import { diagnosticReport, nativeDiagnostics } from '../relay/builders';
import type { DiagnosticCategory } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';
import { DEFAULT_CATEGORY, categoryChoices, isCategory } from './rules';

export interface DiagnosticsBoxProps {
  snapshot: Pick<Snapshot, 'connected' | 'traceId' | 'ticket'>;
  send: (message: ControlMessage) => void;
}

export function DiagnosticsBox({ snapshot, send }: DiagnosticsBoxProps) {
  // Lives as long as the box: closing the settings starts it again from "other".
  const [category, setCategory] = useState<DiagnosticCategory>(DEFAULT_CATEGORY);
  return (
    <div class="diagnostics">
      <div class="section-heading">
        <h2>问题反馈</h2>
      </div>
      <p class="muted">连接与错误诊断保留14天；每日活跃、功能类型与次数汇总保留90天，不记录私人正文。AI必要额度用于防滥用和成本控制。</p>
      <label>
        遇到哪类问题
        <select
          aria-label="问题类型"
          value={category}
          onChange={(e) => {
            const value = e.currentTarget.value;
            if (isCategory(value)) setCategory(value);
          }}
        >
          {categoryChoices.map(({ key, label }) => (
            <option key={key} value={key}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <div class="row">
        <button type="button" disabled={!snapshot.connected} onClick={() => send(diagnosticReport(category, snapshot.traceId))}>
          生成问题编号
        </button>
        <button type="button" onClick={() => send(nativeDiagnostics())}>
          导出本地诊断
        </button>
      </div>
      {snapshot.ticket && (
        <p class="notice ticket">
          问题编号：<strong class="selectable">{snapshot.ticket}</strong>
          <br />
          请把编号、问题描述和发生时间发给群主。
        </p>
      )}
      <p class="muted">连接断开时也能导出本地诊断文件到桌面。诊断不包含纸条、绘画、城市和身份凭据。</p>
    </div>
  );
}
