#pragma once

#include "common/messages.h"
#include "common/url_opener.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>

// Message boxes that record what the program showed and answer questions as queued
// (No when nothing is queued).
class TFake_Messages : public TMessages {
public:
    void Error(const QString& text) override { Errors << text; Shown << text; }
    void Warning(const QString& text) override { Warnings << text; Shown << text; }
    bool Question(const QString& text) override
    {
        Questions << text;
        Shown << text;
        if (Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    bool Question_Default_No(const QString& text) override
    {
        Default_No_Questions << text;
        return Question(text);
    }

    QStringList Errors;
    QStringList Warnings;
    QStringList Questions;
    QStringList Default_No_Questions; // also in Questions
    QStringList Shown;
    std::deque<bool> Answers;
};

class TFake_Url_Opener : public TUrl_Opener {
public:
    void Open_Url(const QString& url) override { Opened << url; }
    QStringList Opened;
};

// Small file helpers for fixtures.
QByteArray Read_File_Bytes(const QString& path);
void Write_File_Bytes(const QString& path, const QByteArray& data);
// Path of a fixture in tests/data.
QString Test_Data(const QString& relative);
