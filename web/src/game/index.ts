// The card game 默契翻牌, shown in the room panel's pet tab.
export { CardGame, cardGameReads, type CardGameProps } from './CardGame';
export { gameQuestions, optionText, questionById, type GameQuestion } from './questions';
