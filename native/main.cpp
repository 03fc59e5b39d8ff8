#include "core/app.h"

int main() { return app::run(); }
