#pragma once
int RunMorvakApp(int argc, char** argv);
