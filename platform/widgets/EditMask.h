#pragma once
// The masks of the masked edit boxes: their positions, and texts laid onto them.

#include <QChar>
#include <QString>
#include <QStringView>

#include <vector>

// A mask in the notation of the program's masked edit boxes, "00000\-999;1;_":
//   0  a required digit          9  an optional digit
//   A  an optional digit or capital letter; a small letter is taken as its capital (the alphanumeric CNPJ)
//   \  makes the next character a literal; every other character is a literal
//   !  as the first character: the blanks left in a run of optional positions come first (leading blanks),
//      so a one-digit area code reads "( 1)"; without it they come last, "(1 )"
// After the first ";" a "0" leaves the literals out of the text (anything else, or nothing, keeps them);
// after the second ";" the character shown in unfilled positions while editing ("_" when not given).
//
// Contents are handled as "cells": one character per mask position, the literal at literal positions and the
// character or a space at input positions. Space is never accepted as input, so a space is always a blank.
class EditMask
{
public:
    enum class Kind { Literal, RequiredDigit, OptionalDigit, OptionalAlphanumeric };
    struct Position
    {
        Kind kind;
        QChar literal; // literal positions only
    };

    EditMask() = default;
    explicit EditMask(QStringView mask);

    const QString& source() const { return m_source; }
    const std::vector<Position>& positions() const { return m_positions; }
    qsizetype size() const { return static_cast<qsizetype>(m_positions.size()); }
    bool leadingBlanks() const { return m_leadingBlanks; }
    bool literalsInText() const { return m_literalsInText; }
    QChar blank() const { return m_blank; }

    bool isInput(qsizetype i) const;
    bool isRequired(qsizetype i) const;
    // The character as it is stored at input position i, or a null QChar when the position refuses it.
    // Digits are the ASCII ones only: the database and the document checks know no others.
    QChar accept(qsizetype i, QChar c) const;

    // The first input position at or after `from`, or -1.
    qsizetype nextInput(qsizetype from) const;
    // The last input position before `before`, or -1.
    qsizetype previousInput(qsizetype before) const;

    // All literals in place, every input position blank.
    QString blankCells() const;
    bool isBlank(const QString& cells) const;
    // The first input position holding a character, or -1.
    qsizetype firstFilled(const QString& cells) const;
    // The first required position still blank, or -1 when every required position is filled.
    qsizetype firstMissing(const QString& cells) const;
    // The first blank input position, or -1.
    qsizetype firstBlank(const QString& cells) const;

    // Each run of adjacent optional positions of one kind with its characters moved to the end of the run
    // ("!") or to its start.
    QString aligned(const QString& cells) const;
    // The field's text: aligned, with spaces for blanks, with or without the literals as the mask says.
    QString text(const QString& cells) const;
    // What the box shows: the cells with `blank` in every unfilled input position.
    QString display(const QString& cells, QChar blank) const;

    // Cells from a text given by the program or by another widget. A text laid out like the mask (the field's
    // text, or what the box shows) is taken position by position, spaces and the blank character as unfilled;
    // any other text fills the input positions in order with the characters they accept, skipping the others.
    QString cellsFromText(QStringView text) const;
    // Puts the characters of `text` into the input positions from `from` on, in order, skipping characters that
    // the next position refuses (a pasted "12.345-678" fills a CEP). Returns the position after the last filled.
    qsizetype fill(QString& cells, qsizetype from, QStringView text) const;

private:
    bool laidOutLikeMask(QStringView text, bool withLiterals) const;

    QString m_source;
    std::vector<Position> m_positions;
    bool m_leadingBlanks = false;
    bool m_literalsInText = true;
    QChar m_blank = u'_';
};
