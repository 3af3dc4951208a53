#pragma once
// A test of front-panel elements in German whose property pages a script answers.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
    }
    void TearDown() override { SetSharedPropertyDialog(nullptr); }

    ScriptedHost host;
};
