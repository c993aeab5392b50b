#pragma once
// The plate settings' refusals as the window words them, in Russian. The core gives the reason
// and its values (zem::FabricationProblem); vokrazv words the same reasons in English.

#include <QString>

#include <exception>

#include "output/order_file.h"
#include "pattern/fabrication.h"
#include "pattern/problem.h"

// The reason as a clause: no capital, no full stop ("ширина реза должна быть от 0 до 10 мм").
QString FabricationProblemText(const zem::FabricationProblem& problem);

// Plates that do not fit the stock sheet, as a clause: which, by how much, what would fit.
QString SheetMisfitText(const zem::SheetMisfit& misfit);
// Why no plates could be made of a piece with some settings, as the sentence the window shows
// ("Настройки не приняты: …."). A FabricationError gives its reason; any other failure of the
// calculation a Russian sentence of its own, never the exception's English text.
QString PlatesRefusalText(const std::exception& error);
// The same for a failure that is not even a std::exception.
QString PlatesRefusalText();

// The plate settings that shape every shop file, as the main window shows them while they are
// not those of the one-piece pattern: "Файлы для цеха — по раскрою: лист 1250 × 2500 мм,
// деление по цене, 12 изделий". A bend angle per hit counts as one of them.
QString ActiveSettingsText(const zem::FabricationSettings& settings, double bendAngleDeg);

// Why a line of an order file is refused, as a sentence with its line: "Строка 3 заказа: …".
QString OrderProblemText(const zem::OrderProblem& problem);
