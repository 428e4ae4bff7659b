export const SHEET_SIZE: number;
export const SHEET_NAMES: string[];
export type SheetCell = { x: number; y: number; width: number; height: number; art: string; label: string };
export type SheetPiece = { file: string; x: number; y: number; width: number; height: number };
export function sheetCells(name: string): SheetCell[];
export function sheetSvg(name: string): string;
export function renderSheet(name: string): Buffer;
export function sheetPieces(name: string): SheetPiece[];
export function renderPieces(name: string): Array<SheetPiece & { png: Buffer }>;
